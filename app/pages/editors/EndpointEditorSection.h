#pragma once

#include "app/framework/Failure.h"
#include "app/framework/Lifetime.h"
#include "app/pages/editors/EndpointEditorServices.h"
#include "app/pages/editors/EndpointEditorTrust.h"
#include "app/pages/editors/EndpointSave.h"

#include <QObject>
#include <QStringList>
#include <QtQmlIntegration>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace Tollgard::App::Pages::Editors {

// A selection list with the semantics the form relies on: replacing the items
// keeps the position (clamped, none stays none), selecting a name the list
// lacks leaves no selection.
struct Choice {
    QStringList Items;
    int Index = -1;

    QString Selected() const { return Index >= 0 && Index < Items.size() ? Items.at(Index) : QString(); }
    // Replaces the items, keeping the position where the new list still has it.
    void SetItems(QStringList items)
    {
        Items = std::move(items);
        if (Index >= Items.size()) {
            Index = static_cast<int>(Items.size()) - 1;
        }
    }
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

// Why the form cannot be saved yet: what to show and the fields it names.
struct SaveBlocker {
    Framework::Failure Problem;
    unsigned Fields = NoField;
};

// What every kind shares, as the user has filled it in so far (the texts as
// typed): what a section's tests and checks read of the form.
struct EditorDraft {
    // The id every test and the save use.
    QUuid EndpointId;
    Core::Endpoints::EndpointType Type{};
    QString Name;
    QString Url;
    QString SshUsername;
    // The login as the save would store it (method, chosen credential, user).
    Core::Endpoints::EndpointAuth Auth;
    // A demonstration endpoint: never contacted, nothing pinned.
    bool IsDemo = false;
    // The login pickers' choices, and the stored credentials they list.
    std::optional<QUuid> IdentityId;
    std::optional<QUuid> SshKeyId;
    QList<Core::Credentials::IdentityCredential> Identities;
    QList<Core::Credentials::SshKeyCredential> SshKeys;
};

// What the form gives each of its sections: the services and trust steps,
// and callbacks for what only the form knows.
struct EditorSectionContext {
    EndpointEditorServices& Services;
    EndpointEditorTrust& Trust;
    // The shared fields as they stand when the section asks.
    std::function<EditorDraft()> Draft;
    // A guard of the page, for the awaits of the section's tests.
    std::function<Framework::Guard()> Guard;
    // The user changed fields of the section (EditorField): the form counts
    // it as a change and drops a save error that names them.
    std::function<void(unsigned fields)> Edited;
};

// The part of the endpoint editor that one family of kinds brings: its own
// fields, its connection tests (each with its line) and the pins they
// confirm, and what a save of it needs. The form holds what every kind
// shares (name, address, kind, method and the credential pickers) and asks
// the section of the chosen kind for the rest; QML reaches a section as a
// property of the form.
class EndpointEditorSection : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A base of the endpoint editor's sections")

public:
    explicit EndpointEditorSection(EditorSectionContext context)
        : m_services(context.Services), m_trust(context.Trust), m_draft(std::move(context.Draft)),
          m_guard(std::move(context.Guard)), m_edited(std::move(context.Edited))
    {
    }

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
    EditorDraft Draft() const { return m_draft(); }

    EndpointEditorServices& m_services;
    EndpointEditorTrust& m_trust;
    std::function<EditorDraft()> m_draft;
    std::function<Framework::Guard()> m_guard;
    std::function<void(unsigned fields)> m_edited;
};

} // namespace Tollgard::App::Pages::Editors
