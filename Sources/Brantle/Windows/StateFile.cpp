/*
 * Keeps the undo record in memory and joins it to the caller's display memory on each save,
 * announcing the outcome before returning it.
 */
#include "Brantle/Windows/StateFile.h"

namespace brantle {

// Each member is initialized from the one before it, so their declaration order in the class must
// stay store, loaded, undo.
StateFile::StateFile(RestoreStore store)
    : m_store(std::move(store))
    , m_loaded(m_store.load())
    , m_organizeUndo(m_loaded.state.organizeUndo)
{
}

void StateFile::setOrganizeUndo(std::optional<OrganizeUndo> record)
{
    m_organizeUndo = std::move(record);
    organizeUndoChanged.emit();
}

base::Status StateFile::save(const velmor::DisplayMemory& memory)
{
    base::Status saved = m_store.save(RestoreState { RestoreState::currentVersion, memory, m_organizeUndo });
    written.emit(saved);
    return saved;
}

} // namespace brantle
