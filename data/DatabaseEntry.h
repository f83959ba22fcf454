#pragma once

#include <cstddef>

#include "core/KLString.h"
#include "core/Types.h"

class DataSaver;
class DataLoader;
// The edit dialogs belong to the windows layer; the model only passes the pointer on.
class BWindow;

// Everything kept in a store: the store, the store browser and the invoice editor create,
// save, load, show, search and edit entries through this without knowing their kind.
class DatabaseEntry {
public:
    // Appends the entry's record (its tagged items and its end marker).
    virtual void SaveToFile(DataSaver& saver) = 0;
    // Reads the entry's record from the loader's position, stopping after the first word it
    // does not know (normally its end marker).
    virtual void LoadFromFile(DataLoader& loader) = 0;
    // The one-line text that stands for the entry in a store browser.
    virtual KLString GetName() = 0;
    // A new entry of the same kind in its constructed state; the caller owns it.
    virtual DatabaseEntry* CreateNewObject() = 0;
    virtual bool ContainsString(const KLString& what) = 0;
    // The values a new entry made by the user starts with.
    virtual void MakeDefault() = 0;
    // Creates, without showing it, the dialog that edits this entry; null when there is none.
    virtual BWindow* GetEditWindow() = 0;
    // The command code that sends the entry to the current invoice window; 0 when it cannot
    // be sent.
    virtual uint32 GetAddMessage() = 0;
    virtual ~DatabaseEntry() = default;

    // An entry made while a store loads (LoadArena) lives in the load's arena, the others on
    // the heap; either way it is deleted as any object.
    static void* operator new(std::size_t bytes);
    static void operator delete(void* entry) noexcept;

    // Where the store that holds the entry last put it: a hint that lets the store find the
    // entry's slot at once instead of walking all of them. Only the store sets it, and it
    // trusts it only when that slot holds this very entry, so a copied or stale hint is
    // harmless.
    int storeSlot = -1;
};
