#pragma once
// Starting the program when the user logs in. Main thread only.

#include "Base/Result.h"

#include <ostream>

namespace platform {

class LoginItems {
public:
    enum class Status {
        notRegistered,
        enabled,
        requiresApproval, // the user must approve it in the system settings
        notFound, // the program itself cannot be found
    };

    virtual ~LoginItems() = default;

    virtual Status status() = 0;
    // The error says why, in words for the user and the trace log.
    virtual base::Status registerItem() = 0;
    virtual base::Status unregisterItem() = 0;
    virtual void openSettings() = 0;
};

void PrintTo(LoginItems::Status status, std::ostream* os);

} // namespace platform
