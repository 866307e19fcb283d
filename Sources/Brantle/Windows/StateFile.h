#pragma once
// The state file ("state.json") as the two controllers share it: one file, in
// the form it always had, holding the restore controller's display memory and
// the organize controller's undo record. Loaded once, when made. The restore
// controller takes its memory from what was loaded and writes the file; the
// organize controller keeps its undo record and hands in every change of it,
// which the next write carries and which is announced (`organizeUndoChanged`),
// so that the restore controller writes the file soon.
//
// Made by the program (or a test) before both controllers, which hold it by
// reference: it outlives them. Main thread only.

#include "BrantleCore/Organize/OrganizeUndo.h"
#include "BrantleCore/State/RestoreStore.h"
#include "Platform/Signal.h"
#include "VelmorCore/Displays/DisplayMemory.h"

#include "Base/Result.h"

#include <optional>

namespace brantle {

class StateFile {
public:
    // Loads the file through `store` (RestoreStore::load: a file that cannot be
    // used is set aside, and the state is then the default one).
    explicit StateFile(RestoreStore store);
    StateFile(const StateFile&) = delete;
    StateFile& operator=(const StateFile&) = delete;

    // What the load found: the state, how the load went and where an unusable file went.
    const RestoreStore::Loaded& loaded() const { return m_loaded; }

    // The organize undo record the next write carries: the loaded one until
    // the organize controller hands in another.
    const std::optional<OrganizeUndo>& organizeUndo() const { return m_organizeUndo; }
    void setOrganizeUndo(std::optional<OrganizeUndo> record);
    platform::Signal<> organizeUndoChanged;

    // Writes the file now, through the store it was loaded by (which knows
    // whether a file on disk must not be replaced): version 1, `memory` and
    // the organize undo record.
    base::Status save(const velmor::DisplayMemory& memory);
    // Every write's outcome, as it ends: the program tells the user of saves
    // that fail.
    platform::Signal<const base::Status&> written;

private:
    RestoreStore m_store;
    RestoreStore::Loaded m_loaded;
    std::optional<OrganizeUndo> m_organizeUndo;
};

} // namespace brantle
