#pragma once
// A main-thread signal: any number of slots, called in connection order when the
// signal is emitted. `connect` returns a Connection; destroying (or resetting) it
// disconnects the slot, so a slot never outlives the object that holds its
// connection. A slot may disconnect itself or others while the signal is being
// emitted; slots connected during an emission are first called at the next one.
// Not thread-safe: services emit on the main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

class Connection {
public:
    Connection() = default;
    explicit Connection(std::function<void()> disconnect)
        : m_disconnect(std::move(disconnect))
    {
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Connection(Connection&& other) noexcept
        : m_disconnect(std::exchange(other.m_disconnect, {}))
    {
    }
    Connection& operator=(Connection&& other) noexcept
    {
        if (this != &other) {
            disconnect();
            m_disconnect = std::exchange(other.m_disconnect, {});
        }
        return *this;
    }
    ~Connection() { disconnect(); }

    void disconnect()
    {
        if (auto fn = std::exchange(m_disconnect, {}))
            fn();
    }
    bool connected() const { return static_cast<bool>(m_disconnect); }

private:
    std::function<void()> m_disconnect;
};

template <class... Args> class Signal {
public:
    using Slot = std::function<void(Args...)>;

    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    [[nodiscard]] Connection connect(Slot slot)
    {
        auto entry = std::make_shared<Entry>(Entry { std::move(slot), true });
        m_state->entries.push_back(entry);
        std::weak_ptr<State> state = m_state;
        return Connection([state, entry] {
            entry->live = false;
            if (auto s = state.lock())
                std::erase(s->entries, entry);
        });
    }

    void emit(Args... args) const
    {
        // A copy, so slots may connect and disconnect while we walk it.
        const auto entries = m_state->entries;
        for (const auto& entry : entries) {
            if (entry->live)
                entry->slot(args...);
        }
    }

    std::size_t slotCount() const { return m_state->entries.size(); }

private:
    struct Entry {
        Slot slot;
        bool live = true;
    };
    struct State {
        std::vector<std::shared_ptr<Entry>> entries;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace platform
