/*
 * Carries out what the editor's buttons and menus ask for: switching the shown slot page,
 * randomising the shown algorithm's parameters, stepping, picking and saving presets, and holding
 * the wet-only lock. The preset menu's list and the wetOnlyLock property are read or written under
 * processor.stateLock. Parameter changes go through begin/end change gestures. The preset menu and
 * the save dialog finish in asynchronous callbacks that hold SafePointers and return early if the
 * editor or window has gone. After any preset change the name display is refreshed.
 */
#include "PluginEditor.h"
#include "PresetNameDisplay.h"

#include "engine/AlgorithmTable.h"
#include "presets/PresetCategories.h"

using Content = QuorvaleFXEditor::Content;

namespace
{
// English like the captions; an empty name is no failure the user needs
// explaining, so it shows nothing.
juce::String describeSaveFailure (PresetSaveFailure failure)
{
    // Both none and emptyName leave the switch and return the empty string below, which
    // savePresetAndReport shows as no message.
    switch (failure)
    {
        case PresetSaveFailure::folderNotCreated:
            return "Not saved: the preset folder cannot be created";
        case PresetSaveFailure::nameNotUsable:
            return "Not saved: the name leaves the preset folder";
        case PresetSaveFailure::nameTooLong:
            return "Not saved: the name is too long for a preset file";
        case PresetSaveFailure::nameUnreadable:
            return "Not saved: the name has characters a preset file cannot hold";
        case PresetSaveFailure::unreadable:
            return "Not saved: a preset file of these settings would not read back";
        case PresetSaveFailure::noFreeFileName:
            return "Not saved: no free file name for this name";
        case PresetSaveFailure::folderNotWritable:
            return "Not saved: the preset folder is not writable";
        case PresetSaveFailure::writeFailed:
            return "Not saved: the disk is full or cannot be written";
        case PresetSaveFailure::replaceFailed:
            return "Not saved: the old preset file cannot be replaced";
        case PresetSaveFailure::none:
        case PresetSaveFailure::emptyName:
            break;
    }
    return {};
}
} // namespace

void Content::showPage (int newPage)
{
    // Clicking the page already shown does nothing, so the attachments are not rebound again.
    if (page == newPage)
        return;

    // The new page is stored before rebindAttachments and updatePage run.
    page = newPage;
    rebindAttachments();
    updatePage();
}

void Content::scatterSpores()
{
    // An algorithm index outside the table, for example a negative one, ends the call with no
    // parameter changed.
    const auto algorithm = processor.getAlgorithmIndex (page);
    if (algorithm < 0 || algorithm >= numAlgorithmRows)
        return;

    // The table holds base ids; appending pageSuffix names the parameter belonging to the shown
    // page.
    const auto suffix = pageSuffix();
    const auto& row = algorithmTable[algorithm];
    juce::Random random;

    for (int i = 0; i < row.numParams; ++i)
    {
        const auto& info = row.params[i];
        auto* parameter = processor.apvts.getParameter (juce::String (info.id) + suffix);
        // A missing parameter is skipped, and the remaining parameters are still drawn.
        if (parameter == nullptr)
            continue;

        // Kept below 1 so the top of the range is never drawn exactly.
        const auto r = juce::jmin (random.nextFloat(), 0.9999999f);
        // Maps r linearly into the row's spore range: with sporeMin 20 and sporeMax 80, r = 0.25
        // gives 0.25 * 60 + 20 = 35.
        const auto value = r * (info.sporeMax - info.sporeMin) + info.sporeMin;

        // The gesture pair lets the host record each drawn value as one complete edit.
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        parameter->endChangeGesture();
    }
}

void Content::stepPreset (int direction)
{
    // Any negative direction steps back one preset; zero or any positive direction steps forward
    // one.
    processor.presetManager.stepPreset (direction < 0 ? -1 : 1);
    refreshPresetDisplay();
}

juce::PopupMenu Content::buildPresetMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&laf);

    // The lock is held for the whole rescan and list walk, so the current index and the entries
    // come from the same scan.
    const juce::ScopedLock stateGuard (processor.stateLock);
    auto& presets = processor.presetManager;
    presets.scanPresets();
    const auto current = presets.getCurrentPresetIndex();

    // Submenus follow the order of getPresetCategories, and a category with no matching preset
    // gets none.
    for (const auto& category : getPresetCategories())
    {
        juce::PopupMenu subMenu;
        // Each category walks the whole list, so a preset whose category matches none of
        // getPresetCategories appears in no submenu.
        for (int i = 0; i < presets.presets.size(); ++i)
        {
            const auto& entry = presets.presets.getReference (i);
            if (entry.category == category)
            {
                const auto name = shownPresetName (entry.name);
                // Item ids are the preset index plus one, because PopupMenu reports 0 for a
                // dismissed menu. The current preset is ticked and user presets carry a " [user]"
                // suffix.
                subMenu.addItem (i + 1, entry.isFactory ? name : name + " [user]", true, i == current);
            }
        }

        if (subMenu.getNumItems() > 0)
            menu.addSubMenu (category, subMenu, true);
    }

    return menu;
}

void Content::showPresetMenu()
{
    // The list is read under the state lock; the menu opens without it.
    auto menu = buildPresetMenu();

    juce::Component::SafePointer<Content> safeThis (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&presetNameButton),
                        [safeThis] (int itemId)
                        {
                            // itemId 0 means the menu was dismissed; a deleted editor also ends
                            // here.
                            if (safeThis == nullptr || itemId <= 0)
                                return;

                            // Subtracting one undoes the offset added in buildPresetMenu.
                            safeThis->processor.presetManager.loadPreset (itemId - 1);
                            safeThis->refreshPresetDisplay();
                        });
}

// Pairs the full current preset name with its shortened shown form, so that saveFromDialog can
// tell whether the user edited the text.
Content::NameOffer Content::nameToOffer() const
{
    const auto whole = processor.presetManager.getCurrentPresetName();
    return {whole, shownPresetName (whole)};
}

void Content::showSaveDialog()
{
    auto* window = new juce::AlertWindow ("Save Preset", juce::String::fromUTF8 (u8"プリセット名とカテゴリを指定"),
                                          juce::MessageBoxIconType::NoIcon, this);
    const auto offer = nameToOffer();
    window->addTextEditor ("name", offer.shown, "Name");
    window->addComboBox ("cat", getPresetCategories(), "Category");
    // Save returns 1 and Cancel returns 0; Return and Escape press them.
    window->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    juce::Component::SafePointer<Content> safeThis (this);
    juce::Component::SafePointer<juce::AlertWindow> safeWindow (window);

    // The window deletes itself once dismissed, after this callback has read it.
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [safeThis, safeWindow, offer] (int result)
                                 {
                                     // Only the Save result continues, and only while both the
                                     // editor and the window still exist.
                                     if (safeThis == nullptr || safeWindow == nullptr || result != 1)
                                         return;

                                     const auto text = safeWindow->getTextEditorContents ("name");
                                     auto category = juce::String();
                                     if (auto* box = safeWindow->getComboBoxComponent ("cat"))
                                         category = box->getText();
                                     // With no category text, the preset is saved under "Texture".
                                     if (category.isEmpty())
                                         category = "Texture";

                                     safeThis->saveFromDialog (text, offer, category);
                                 }),
                             true);
}

void Content::saveFromDialog (const juce::String& text, const NameOffer& offer, const juce::String& category)
{
    // Text left exactly as offered saves under the full name, so the shortening done by
    // shownPresetName never renames the preset; any edit saves under the typed text.
    savePresetAndReport (text == offer.shown ? offer.whole : text, category);
}

void Content::savePresetAndReport (const juce::String& name, const juce::String& category)
{
    auto& presets = processor.presetManager;
    // A successful save shows an empty status, as do the none and emptyName failures.
    saveStatus.show (presets.savePreset (name, category) ? juce::String()
                                                         : describeSaveFailure (presets.getLastSaveFailure()));
    refreshPresetDisplay();
}

void Content::toggleWetOnlyLock()
{
    // The lock is stored as a property of the state tree rather than as a parameter, and is
    // written under the same lock the constructor reads it with.
    const juce::ScopedLock stateGuard (processor.stateLock);
    // The click has already flipped the button.
    processor.apvts.state.setProperty ("wetOnlyLock", lockButton.getToggleState(), nullptr);
}
