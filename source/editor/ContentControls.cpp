/*
 * Builds the editor's content component: the header, preset and slot controls, the algorithm
 * selectors, the knob bank and the filter and output controls. Each control is wired either to an
 * AudioProcessorValueTreeState attachment or to a Content action. The knob bank is built from
 * knobSpecs, where spec k configures knobs[k], so the table order fixes which knob each index in
 * Content names. The constructor adds the two algorithm parameter listeners last, then binds
 * attachments, sets up the page and starts the timer. The destructor removes those listeners
 * first.
 */
#include "EditorArtwork.h"
#include "Palette.h"
#include "PluginEditor.h"

#include "engine/AlgorithmTable.h"

using Content = QuorvaleFXEditor::Content;

namespace
{
// One entry of the knob bank: the parameter id, the caption shown above the knob, an optional
// tooltip and the per-slot flag, all handed to setupKnob.
struct KnobSpec
{
    const char* paramId;
    const char* caption;
    const char* tooltip; // UTF-8; null: the algorithm table's tooltip
    // Set for the algorithm knobs and Width; clear for Blend, the filter knobs, Mix, Drift and
    // both gains.
    bool perSlot;
};

// The knob bank: the algorithm knobs grouped by algorithm in algorithm-index
// order, then the fixed knobs.
const KnobSpec knobSpecs[Content::numKnobs] = {
    {"time", "Time", nullptr, true},
    {"feedback", "Feedback", nullptr, true},
    {"modrate", "Rate", nullptr, true},
    {"moddepth", "Depth", nullptr, true},
    {"glut_pos", "Position", nullptr, true},
    {"glut_size", "Size", nullptr, true},
    {"glut_density", "Density", nullptr, true},
    {"glut_pitch", "Pitch", nullptr, true},
    {"glut_jitter", "Jitter", nullptr, true},
    {"cr_start", "Start", nullptr, true},
    {"cr_length", "Length", nullptr, true},
    {"cr_speed", "Speed", nullptr, true},
    {"cr_smooth", "Smooth", nullptr, true},
    {"bc_slices", "Slices", nullptr, true},
    {"bc_rate", "Rate", nullptr, true},
    {"bc_prob", "Prob", nullptr, true},
    {"bc_pitchvar", "Pitch Var", nullptr, true},
    {"rl_speed", "Speed", nullptr, true},
    {"rl_wow", "Wow", nullptr, true},
    {"rl_flutter", "Flutter", nullptr, true},
    {"rl_sat", "Sat", nullptr, true},
    {"gl_stretch", "Stretch", nullptr, true},
    {"gl_window", "Window", nullptr, true},
    {"gl_diffusion", "Diffusion", nullptr, true},
    {"gl_pitch", "Pitch", nullptr, true},
    {"ot_loop", "Loop", nullptr, true},
    {"ot_speed", "Speed", nullptr, true},
    {"ot_feedback", "Feedback", nullptr, true},
    {"ot_drive", "Drive", nullptr, true},
    {"po_decay", "Decay", nullptr, true},
    {"po_damping", "Damping", nullptr, true},
    {"po_shimmer", "Shimmer", nullptr, true},
    {"po_pitch", "Pitch", nullptr, true},
    {"am_rate", "Rate", nullptr, true},
    {"am_reverse", "Reverse", nullptr, true},
    {"am_retrig", "Retrig", nullptr, true},
    {"am_pitchvar", "Pitch Var", nullptr, true},
    {"gh_delay", "Delay", nullptr, true},
    {"gh_feedback", "Feedback", nullptr, true},
    {"gh_diffusion", "Diffusion", nullptr, true},
    {"gh_pitch", "Pitch", nullptr, true},
    {"sl_rate", "Rate", nullptr, true},
    {"sl_jump", "Jump", nullptr, true},
    {"sl_reverse", "Reverse", nullptr, true},
    {"sl_pitch", "Pitch", nullptr, true},
    {"width", "Width", u8"ステレオ幅。0=モノ、100=フルステレオ", true},
    {"mix_b", "Blend", u8"Slot Aの出力に対するSlot Bのかかり具合", false},
    {"hpf", "HPF", u8"ハイパスフィルター（wet経路）", false},
    {"lpf", "LPF", u8"ローパスフィルター（wet経路）", false},
    {"reso", "Reso", u8"フィルターのレゾナンス", false},
    {"mix", "Mix", u8"dry/wetミックス（チェーン全体）", false},
    {"drift", "Drift", u8"有機的な揺らぎ。全パラメータがクオルベールのようにゆっくり漂う", false},
    {"in_gain", "In", u8"入力ゲイン (dB)", false},
    {"out_gain", "Out", u8"出力ゲイン (dB)。後段に常時セーフティリミッタ", false},
};

// Tooltip literals hold non-ASCII text, and fromUTF8 decodes them as UTF-8 rather than treating
// each byte as one character.
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

// Returns null when the SVG text does not parse; paint checks for null and then skips that
// drawing.
std::unique_ptr<juce::Drawable> makeDrawable (const char* svgText)
{
    if (auto svg = juce::XmlDocument::parse (svgText))
        return juce::Drawable::createFromSVG (*svg);

    return {};
}

void setLabel (juce::Label& label, const juce::String& text, const juce::FontOptions& font, juce::Colour colour)
{
    // dontSendNotification keeps setup from firing label listeners.
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (font));
    label.setColour (juce::Label::textColourId, colour);
}
} // namespace

Content::Content (QuorvaleFXProcessor& processorToUse) : processor (processorToUse)
{
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    auto& apvts = processor.apvts;

    // paint fills the whole area with the background, so the component can be marked opaque.
    setOpaque (true);
    setLookAndFeel (&laf);
    setSize (QuorvaleFXEditor::designWidth, QuorvaleFXEditor::designHeight);

    setLabel (titleLabel, "QUORVALE FX", juce::FontOptions().withHeight (15.0f).withStyle ("Light"), Palette::text);
    addAndMakeVisible (titleLabel);

    setLabel (versionLabel, "v2.0", juce::FontOptions().withHeight (10.0f).withStyle ("Bold"), juce::Colours::white);
    versionLabel.setColour (juce::Label::backgroundColourId, Palette::accent);
    versionLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (versionLabel);

    logoDrawable = makeDrawable (EditorArtwork::logoSvg);
    markDrawable = makeDrawable (EditorArtwork::markSvg);

    onButton.setClickingTogglesState (true);
    onButton.setTooltip (utf8 (u8"エフェクトのON/OFF"));
    addAndMakeVisible (onButton);
    // Each attachment is made after its control is configured; ButtonAttachment then sets the
    // button from the parameter's current value.
    onAttachment = std::make_unique<ButtonAttachment> (apvts, "on", onButton);

    freezeButton.setClickingTogglesState (true);
    freezeButton.setTooltip (utf8 (u8"バッファへの録音を停止（音を凍結）。MIDIノート0-35でも操作可"));
    addAndMakeVisible (freezeButton);
    freezeAttachment = std::make_unique<ButtonAttachment> (apvts, "freeze", freezeButton);

    clearButton.setTooltip (utf8 (u8"内部バッファをゼロ化（残響・フィードバックの掃除）"));
    // The click only raises an atomic flag in the processor; the buffers are not touched from
    // here.
    clearButton.onClick = [this] { processor.clearRequested.exchange (true); };
    addAndMakeVisible (clearButton);

    sporeButton.setTooltip (utf8 (u8"胞子を撒く: 音楽的に安全なレンジ内で現在のアルゴリズムをランダマイズ"));
    sporeButton.onClick = [this] { scatterSpores(); };
    addAndMakeVisible (sporeButton);

    prevPresetButton.onClick = [this] { stepPreset (-1); };
    nextPresetButton.onClick = [this] { stepPreset (1); };
    presetNameButton.setTooltip (utf8 (u8"クリックでプリセット一覧（カテゴリ別）"));
    presetNameButton.onClick = [this] { showPresetMenu(); };
    saveButton.setTooltip (utf8 (u8"現在の設定をユーザープリセットとして保存"));
    saveButton.onClick = [this] { showSaveDialog(); };
    abButton.setTooltip (utf8 (u8"A/B比較: クリックでもう一方の設定に切替"));
    // A/B switching changes processor state, so it runs under stateLock. The caption is set from
    // isB after the switch.
    abButton.onClick = [this]
    {
        const juce::ScopedLock stateGuard (processor.stateLock);
        processor.presetManager.toggleAB();
        abButton.setButtonText (processor.presetManager.isB ? "B" : "A");
    };
    copyButton.setTooltip (utf8 (u8"現在の設定をもう一方のスロットへコピー"));
    copyButton.onClick = [this] { processor.presetManager.copyCurrentToOther(); };
    for (auto* button : {&prevPresetButton, &nextPresetButton, &presetNameButton, &saveButton, &abButton, &copyButton})
        addAndMakeVisible (button);
    // The save status starts hidden and is shown only through saveStatus.show.
    addChildComponent (saveStatus);

    slotAButton.setTooltip (utf8 (u8"Slot A: 1段目のアルゴリズム"));
    slotBButton.setTooltip (utf8 (u8"Slot B: 2段目（A→B直列）。OFFで単段動作"));
    slotAButton.onClick = [this] { showPage (0); };
    slotBButton.onClick = [this] { showPage (1); };
    addAndMakeVisible (slotAButton);
    addAndMakeVisible (slotBButton);

    // ComboBox ids start at 1 because 0 means no selection. Algorithm i gets id i + 1, which
    // ComboBoxAttachment maps to choice index i.
    for (int i = 0; i < numAlgorithmRows; ++i)
        algorithmBox.addItem (algorithmTable[i].displayName, i + 1);
    addAndMakeVisible (algorithmBox);
    algorithmAttachment = std::make_unique<ComboBoxAttachment> (apvts, "algorithm", algorithmBox);

    // Slot B puts OFF at id 1, so algorithm i gets id i + 2, which is choice index i + 1 of
    // "algorithm_b".
    algorithmBoxB.addItem ("OFF", 1);
    for (int i = 0; i < numAlgorithmRows; ++i)
        algorithmBoxB.addItem (algorithmTable[i].displayName, i + 2);
    // Slot B's box starts hidden; it shares its bounds with slot A's box in resized.
    addChildComponent (algorithmBoxB);
    algorithmBAttachment = std::make_unique<ComboBoxAttachment> (apvts, "algorithm_b", algorithmBoxB);

    setLabel (syncLabel, "SYNC", juce::FontOptions().withHeight (9.5f).withStyle ("Bold"), Palette::textFaint);
    addChildComponent (syncLabel);

    // Sync choices take ids from 1 in list order; this constructor makes no attachment for
    // syncBox.
    syncBox.addItemList (getSyncChoiceNames(), 1);
    syncBox.setTooltip (utf8 (u8"Free=Hz/ms指定、音価=ホストのBPMに同期"));
    addChildComponent (syncBox);

    addAndMakeVisible (visualizerView);
    addAndMakeVisible (levelMeter);

    for (int k = 0; k < numKnobs; ++k)
    {
        const auto& spec = knobSpecs[k];
        // A null tooltip in the spec falls back to the algorithm table's text for that id.
        const auto tooltip = spec.tooltip != nullptr ? utf8 (spec.tooltip) : findParamTooltip (spec.paramId);
        setupKnob (knobs[(size_t) k], spec.paramId, spec.caption, tooltip, spec.perSlot);
    }

    setLabel (scaleLabel, "SCALE", juce::FontOptions().withHeight (9.5f).withStyle ("Bold"), Palette::textFaint);
    scaleLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (scaleLabel);

    scaleBox.addItemList (getScaleNames(), 1);
    scaleBox.setTooltip (utf8 (u8"ピッチ系パラメータを音階にクオンタイズ"));
    addAndMakeVisible (scaleBox);
    scaleAttachment = std::make_unique<ComboBoxAttachment> (apvts, "scale", scaleBox);

    wetOnlyButton.setClickingTogglesState (true);
    wetOnlyButton.setTooltip (utf8 (u8"wetのみ出力（センド/リターン用）"));
    addAndMakeVisible (wetOnlyButton);
    wetOnlyAttachment = std::make_unique<ButtonAttachment> (apvts, "wet_only", wetOnlyButton);

    lockButton.setClickingTogglesState (true);
    lockButton.setTooltip (utf8 (u8"WET ONLY をロック: プリセットや A/B を切り替えても今の WET ONLY 状態を維持する"));
    {
        const juce::ScopedLock stateGuard (processor.stateLock);
        // The lock state is read under stateLock, and dontSendNotification keeps this from running
        // toggleWetOnlyLock during construction.
        lockButton.setToggleState ((bool) apvts.state.getProperty ("wetOnlyLock", false), juce::dontSendNotification);
    }
    lockButton.onClick = [this] { toggleWetOnlyLock(); };
    addAndMakeVisible (lockButton);

    for (auto [label, text] : {std::pair<juce::Label*, const char*> (&engineLabel, "ENGINE"),
                               std::pair<juce::Label*, const char*> (&filterLabel, "FILTER"),
                               std::pair<juce::Label*, const char*> (&outputLabel, "OUTPUT")})
    {
        setLabel (*label, text, juce::FontOptions().withHeight (10.0f).withStyle ("Bold"), Palette::accent);
        label->setJustificationType (juce::Justification::centredLeft);
        addAndMakeVisible (label);
    }

    // Last step of construction: from here on changes may arrive on any thread.
    apvts.addParameterListener ("algorithm", this);
    apvts.addParameterListener ("algorithm_b", this);

    // Attachments, page layout and the preset name are set up only after every component exists
    // and the listeners are in place.
    rebindAttachments();
    updatePage();
    refreshPresetDisplay();
    startTimer (timerIntervalMs);
}

Content::~Content()
{
    // Listeners go first, so no parameter callback can reach a component that is being destroyed.
    processor.apvts.removeParameterListener ("algorithm", this);
    processor.apvts.removeParameterListener ("algorithm_b", this);
    stopTimer();
    // The look-and-feel is detached from the component before the component's laf member is
    // destroyed.
    setLookAndFeel (nullptr);
}
