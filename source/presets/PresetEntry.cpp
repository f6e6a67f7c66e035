/*
 * Sorts list rows: a user "Drums" row (order 1) precedes a factory "Vocal" row (order 2), because
 * category decides first.
 */
#include "PresetEntry.h"

#include "PresetCategories.h"

bool comparePresetEntries (const PresetEntry& a, const PresetEntry& b)
{
    const auto orderA = getCategoryOrder (a.category);
    const auto orderB = getCategoryOrder (b.category);
    if (orderA != orderB)
        return orderA < orderB;

    if (a.isFactory != b.isFactory)
        return a.isFactory;

    return a.name.compareIgnoreCase (b.name) < 0;
}
