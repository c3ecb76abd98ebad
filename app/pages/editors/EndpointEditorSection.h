#pragma once

#include "app/framework/Lifetime.h"
#include "app/pages/editors/EndpointEditorServices.h"
#include "app/pages/editors/EndpointEditorTrust.h"
#include "app/pages/editors/EndpointSave.h"

#include <QStringList>

#include <optional>

#include <qcoro/qcorotask.h>

namespace Tollgard::App::Pages::Editors {

class EndpointEditorViewModel;

// A selection list with the semantics the form relies on: replacing the items
// keeps the position (clamped, none stays none), selecting a name the list
// lacks leaves no selection.
struct Choice {
    QStringList Items;
    int Index = -1;

    QString Selected() const { return Index >= 0 && Index < Items.size() ? Items.at(Index) : QString(); }
};

// The fields a save error names: when one of them changes, it goes.
enum EditorField : unsigned {
    NoField = 0,
    NameField = 1U << 0U,
    UrlField = 1U << 1U,
    UsernameField = 1U << 2U,
    CredentialField = 1U << 3U,
    MethodField = 1U << 4U,
    HostSshField = 1U << 5U,
    TestField = 1U << 6U,
};

// Why the form cannot be saved yet: the text to show and the fields it names.
struct SaveBlocker {
    QString Text;
    unsigned Fields = NoField;
};

// The part of the endpoint editor that one family of kinds brings: its own
// fields, its connection tests and the pins they confirm, and what a save
// of it needs. The page holds what every kind shares (name, address, kind,
// method and the credential pickers) and asks the section of the chosen kind
// for the rest.
class EndpointEditorSection {
public:
    EndpointEditorSection(EndpointEditorViewModel& form, EndpointEditorServices& services, EndpointEditorTrust& trust)
        : m_form(form), m_services(services), m_trust(trust)
    {
    }
    virtual ~EndpointEditorSection() = default;
    EndpointEditorSection(const EndpointEditorSection&) = delete;
    EndpointEditorSection& operator=(const EndpointEditorSection&) = delete;

    // What the kind's credential and tests still lack, in the order the user
    // meets them; checked before the form's method.
    virtual std::optional<SaveBlocker> TestBlocker() const = 0;
    // What the address lacks, or a test confirmed for another peer than the
    // form names now; checked last.
    virtual std::optional<SaveBlocker> AddressBlocker() = 0;
    // What a save of the kind writes beside the endpoint: its pins, and the
    // kind's own records.
    virtual void AddToPlan(EndpointSavePlan& plan) const = 0;
    // The pins stored for the edited endpoint, each tied to the peer the
    // endpoint named when it was saved.
    virtual QCoro::Task<> LoadPinsAsync(Framework::Guard guard, Core::Endpoints::EndpointConfig existing) = 0;

protected:
    EndpointEditorViewModel& m_form;
    EndpointEditorServices& m_services;
    EndpointEditorTrust& m_trust;
};

} // namespace Tollgard::App::Pages::Editors
