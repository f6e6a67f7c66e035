/*
 * Creates, recognises and clears away the hidden temporaries that a save writes first. createIn
 * draws random hex names padded to eight digits and keeps drawing while createEmptyAtNewName
 * reports the name taken, giving up only on an outright failure. removeStale deletes a file only
 * when isTemporaryName accepts its name and it is older than staleAge.
 */
#include "SavingTemporary.h"

#include "NewFilePlacing.h"

namespace SavingTemporary
{
namespace
{
const juce::String prefix (".saving-");
const juce::String suffix (".tmp");
constexpr int numHexDigits = 8;
} // namespace

juce::File createIn (const juce::File& folder)
{
    juce::Random random;
    for (;;)
    {
        const auto digits = juce::String::toHexString (random.nextInt()).paddedLeft ('0', numHexDigits);
        const auto file = folder.getChildFile (prefix + digits + suffix);
        switch (createEmptyAtNewName (file))
        {
            case NewFilePlacing::placed:
                return file;
            case NewFilePlacing::failed:
                return {};
            case NewFilePlacing::targetTaken:
                break;
        }
    }
}

bool isTemporaryName (const juce::String& fileName)
{
    // A name like ".saving-1a.tmp" matches removeStale's wildcard but fails the length check (14
    // characters against 20), so it is left alone.
    if (!fileName.startsWith (prefix) || !fileName.endsWith (suffix) ||
        fileName.length() != prefix.length() + numHexDigits + suffix.length())
        return false;

    return fileName.substring (prefix.length(), prefix.length() + numHexDigits).containsOnly ("0123456789abcdef");
}

void removeStale (const juce::File& folder, juce::Time now)
{
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, prefix + "*" + suffix))
        if (isTemporaryName (file.getFileName()) && file.getLastModificationTime() < now - staleAge)
            file.deleteFile();
}
} // namespace SavingTemporary
