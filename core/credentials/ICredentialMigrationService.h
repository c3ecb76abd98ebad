#pragma once

#include <qcoro/qcorotask.h>

namespace Tollgard::Core::Credentials {

// Moves secrets from the older forms (inline values on endpoints, the legacy
// device key) into stored credentials that the endpoints reference. Safe to
// run any number of times; changes nothing once the data is migrated.
class ICredentialMigrationService {
public:
    virtual ~ICredentialMigrationService() = default;

    // Store failures end the run with that error; work done so far stays.
    virtual QCoro::Task<> MigrateAsync() = 0;
};

} // namespace Tollgard::Core::Credentials
