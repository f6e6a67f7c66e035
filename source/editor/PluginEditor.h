#pragma once

#include "editor/LevelMeter.h"
#include "editor/ParamKnob.h"
#include "editor/StatusNote.h"
#include "editor/Visualizer.h"
#include "engine/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

// The plug-in's editor window. Its content is laid out once for a fixed
// 900 x 620 design and scaled as a whole with a transform; the scale travels
// with the host's project as the state property "uiScale".
class QuorvaleFXEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int designWidth = 900;
    static constexpr int designHeight = 620;
    static constexpr float minimumScale = 0.8f;
    static constexpr float maximumScale = 2.0f;
    static constexpr int tooltipDelayMs = 650;

    //==========================================================================
    // Light theme: white surfaces, grey text, a teal accent.
    class QuorvaleLAF : public juce::LookAndFeel_V4
    {
    public:
        QuorvaleLAF();

        void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                   bool highlighted, bool down) override;
        juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;

        void drawComboBox (juce::Graphics& g, int width, int height, bool buttonDown, int buttonX, int buttonY,
                           int buttonW, int buttonH, juce::ComboBox& box) override;
        juce::Font getComboBoxFont (juce::ComboBox& box) override;

        juce::Font getLabelFont (juce::Label& label) override;

        void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                               float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

        // Phase of the strands drawn around a held knob; advanced by the
        // content's timer, only read while drawing.
        float animationPhase = 0.0f;
    };

    //==========================================================================
    // The single content component holding every control of the editor.
    class Content : public juce::Component, public juce::Timer, public juce::AudioProcessorValueTreeState::Listener
    {
    public:
        static constexpr int numKnobs = 54;
        // Positions of the fixed knobs in the knob bank, after the 45
        // algorithm knobs.
        static constexpr int firstFixedKnob = 45;
        static constexpr int widthKnob = 45;
        static constexpr int blendKnob = 46;
        static constexpr int hpfKnob = 47;
        static constexpr int lpfKnob = 48;
        static constexpr int resoKnob = 49;
        static constexpr int mixKnob = 50;
        static constexpr int driftKnob = 51;
        static constexpr int inGainKnob = 52;
        static constexpr int outGainKnob = 53;
        static constexpr int timerIntervalMs = 33;

        explicit Content (QuorvaleFXProcessor& processorToUse);
        ~Content() override;

        void visibilityChanged() override;
        void parentHierarchyChanged() override;
        void paint (juce::Graphics& g) override;
        void resized() override;
        void timerCallback() override;
        void parameterChanged (const juce::String& parameterID, float newValue) override;

        // Knobs and pages.
        void setupKnob (ParamKnob& knob, const char* paramId, const juce::String& captionText,
                        const juce::String& tooltip, bool perSlot);
        std::vector<ParamKnob*> getKnobsForAlgorithm (int algorithmIndex);
        void rebindAttachments();
        void assignValueFormatters();
        void updatePage();
        juce::String pageSuffix() const { return page == 0 ? juce::String() : juce::String ("_b"); }

        // Timer companions and actions.
        void refreshPresetDisplay();
        void showPage (int newPage);
        void scatterSpores();
        void stepPreset (int direction);
        void showPresetMenu();
        // The preset menu, on a freshly scanned list, ready to show.
        juce::PopupMenu buildPresetMenu();
        void showSaveDialog();
        // What the save dialog starts with: the current name, read once, and
        // the text it offers, that name cut to what the editor shows.
        struct NameOffer
        {
            juce::String whole, shown;
        };
        NameOffer nameToOffer() const;
        // Saves what the save dialog returned. Text that comes back exactly as
        // offered saves the whole name, so that saving a long name again stays
        // one preset; any other text is the name the user typed.
        void saveFromDialog (const juce::String& text, const NameOffer& offer, const juce::String& category);
        // Saves as the dialog asks and, when nothing could be saved, says why.
        void savePresetAndReport (const juce::String& name, const juce::String& category);
        void toggleWetOnlyLock();

        // Layout.
        void layoutSection (juce::Label& caption, const std::vector<ParamKnob*>& sectionKnobs,
                            juce::Rectangle<int> area);

        QuorvaleLAF laf;
        QuorvaleFXProcessor& processor;
        std::unique_ptr<juce::Drawable> logoDrawable;
        std::unique_ptr<juce::Drawable> markDrawable;

        juce::Label titleLabel;
        juce::Label versionLabel;
        juce::TextButton onButton{"ON"};
        juce::TextButton freezeButton{"FREEZE"};
        juce::TextButton clearButton{"CLEAR"};
        juce::TextButton sporeButton{"SPORE"};
        std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> onAttachment;
        std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> freezeAttachment;

        juce::TextButton prevPresetButton{"<"};
        juce::TextButton nextPresetButton{">"};
        juce::TextButton presetNameButton{"Init"};
        juce::TextButton saveButton{"SAVE"};
        juce::TextButton abButton{"A"};
        juce::TextButton copyButton{"CPY"};

        juce::TextButton slotAButton{"A"};
        juce::TextButton slotBButton{"B"};
        juce::ComboBox algorithmBox;
        juce::ComboBox algorithmBoxB;
        std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> algorithmAttachment;
        std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> algorithmBAttachment;
        juce::Label syncLabel;
        juce::ComboBox syncBox;
        std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> syncAttachment;

        Visualizer visualizerView;
        LevelMeter levelMeter;
        std::array<ParamKnob, numKnobs> knobs;

        juce::Label scaleLabel;
        juce::ComboBox scaleBox;
        std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> scaleAttachment;
        juce::TextButton wetOnlyButton{"WET ONLY"};
        std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> wetOnlyAttachment;
        juce::TextButton lockButton{"LOCK"};

        juce::Label engineLabel;
        juce::Label filterLabel;
        juce::Label outputLabel;
        StatusNote saveStatus;

        int page = 0;
        int curAlgoA = 0;
        int curAlgoB = -1;
        juce::String lastPresetName;
        // Set by parameterChanged on any thread, consumed by the next tick.
        std::atomic<bool> pageRebuildRequested{false};

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Content)
    };

    //==========================================================================
    explicit QuorvaleFXEditor (QuorvaleFXProcessor& processorToUse);
    ~QuorvaleFXEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Stops every control below root from taking the keyboard focus, so that
    // clicks leave the focus with the host; text editors keep theirs.
    static void disableKeyboardFocus (juce::Component& root);

    Content& getContent() noexcept { return content; }

private:
    QuorvaleFXProcessor& processor;
    Content content;
    juce::TooltipWindow tooltipWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvaleFXEditor)
};

// Tooltip of an algorithm parameter, by its slot A id; empty when none.
juce::String findParamTooltip (const char* paramId);
