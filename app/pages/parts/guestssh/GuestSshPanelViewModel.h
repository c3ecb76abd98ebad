#pragma once

#include "app/framework/DialogService.h"
#include "app/framework/Failure.h"
#include "app/framework/Lifetime.h"
#include "app/pages/parts/credentials/CredentialChoice.h"
#include "app/pages/parts/credentials/TestStatusLine.h"
#include "app/pages/parts/guestssh/GuestContainerList.h"
#include "app/pages/parts/guestssh/GuestSshTargets.h"
#include "app/pages/parts/PageRoutes.h"
#include "app/pages/parts/rows/RowListModel.h"
#include "app/theme/Tone.h"
#include "core/credentials/Credentials.h"
#include "core/credentials/ICredentialStore.h"
#include "core/docker/DockerSshService.h"
#include "core/ssh/HostKeyVerificationService.h"
#include "core/ssh/IHostKeyStore.h"

#include <QObject>
#include <QStringList>
#include <QtQmlIntegration>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace Tollgard::App::Framework {
class PageViewModel;
}

namespace Tollgard::App::Pages {

enum class GuestCredentialKind : std::int32_t { Identity = 0, SshKey = 1 };
using GuestCredential = std::variant<Core::Credentials::IdentityCredential, Core::Credentials::SshKeyCredential>;
// Opens the add form of a credential kind; the callback runs with the stored
// credential once that form has saved it (never when it is left unsaved).
using OpenGuestCredentialEditor =
    std::function<void(GuestCredentialKind kind, std::function<void(GuestCredential)> onSaved)>;

struct GuestSshPanelServices {
    Core::Credentials::ICredentialStore& Credentials;
    Core::Ssh::IHostKeyStore& HostKeys;
    Core::Ssh::IHostKeyVerificationService& HostKeyProbe;
    Framework::DialogService& Dialogs;
    PageRoutes& Routes;
    // The Docker flavour lists the guest's containers; none: the panel only
    // keeps the connection (a Windows guest, whose page lists its own data).
    Core::Docker::IDockerSshService* Docker = nullptr;
    // The add-new entries of the credential pickers; none: they do nothing.
    OpenGuestCredentialEditor OpenEditor;
};

// How a page reaches one guest over SSH: the setup form (address, SSH key
// with a user name or an identity, test, save, remove) and, once saved, the
// connection's section (the guest's Docker containers, or the page's own
// guest data). Owned by its page's view model and living on the page's
// lifetime: it loads when the page is first shown, follows the page's
// shown flag by itself, and a page hidden during a load or an action drops
// what it was doing and enables the buttons again.
//
// Trust: the test looks at the host key before any credential leaves. With
// no pin stored for the connection the key is trusted on first use (the
// test shows its fingerprint; Save pins it). A key that differs from the
// stored pin is asked about through the trust prompt, and without the
// user's confirmation no credential is sent. Save pins the tested key
// before it writes the connection, and only for the target that was tested.
class GuestSshPanelViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by its page")
    Q_PROPERTY(bool listsContainers READ ListsContainers CONSTANT)
    Q_PROPERTY(bool setupShown READ SetupShown NOTIFY sectionChanged)
    Q_PROPERTY(QString host READ Host WRITE SetHost NOTIFY hostChanged)
    Q_PROPERTY(QString username READ Username WRITE SetUsername NOTIFY usernameChanged)
    Q_PROPERTY(QStringList methodLabels READ MethodLabels CONSTANT)
    Q_PROPERTY(int methodIndex READ MethodIndex WRITE SetMethodIndex NOTIFY methodIndexChanged)
    Q_PROPERTY(Tollgard::App::Pages::CredentialChoice* sshKeyChoice READ SshKeyChoice CONSTANT)
    Q_PROPERTY(Tollgard::App::Pages::CredentialChoice* identityChoice READ IdentityChoice CONSTANT)
    Q_PROPERTY(QString publicKey READ PublicKey NOTIFY credentialsChanged)
    // The Test button's line: what the last test found, and whether one runs.
    Q_PROPERTY(Tollgard::App::Pages::TestStatusLine* testLine READ TestLine CONSTANT)
    Q_PROPERTY(bool busy READ Busy NOTIFY busyChanged)
    Q_PROPERTY(bool removeVisible READ RemoveVisible NOTIFY sectionChanged)
    Q_PROPERTY(Tollgard::App::Pages::RowListModel* containers READ Containers CONSTANT)
    Q_PROPERTY(QString containersStatusText READ ContainersStatusText NOTIFY containersChanged)
    Q_PROPERTY(int containersStatusTone READ ContainersStatusToneValue NOTIFY containersChanged)

public:
    // page: the page that owns the panel (its shown flag and its Run);
    // lifetime: that page's lifetime (its guards and token).
    GuestSshPanelViewModel(Framework::PageViewModel& page, const Framework::Lifetime& lifetime,
                           GuestSshPanelServices services, std::unique_ptr<GuestSshTarget> target,
                           QObject* parent = nullptr);
    ~GuestSshPanelViewModel() override;

    bool ListsContainers() const { return m_services.Docker != nullptr; }
    bool SetupShown() const { return m_setupShown; }
    QString Host() const { return m_host; }
    void SetHost(const QString& host);
    QString Username() const { return m_username; }
    void SetUsername(const QString& username);
    QStringList MethodLabels() const;
    int MethodIndex() const { return m_methodIndex; }
    void SetMethodIndex(int index);
    // The credential pickers; a demonstration guest's stay empty: nothing is
    // read for it.
    CredentialChoice* SshKeyChoice() { return &m_sshKeyChoice; }
    CredentialChoice* IdentityChoice() { return &m_identityChoice; }
    QStringList SshKeyItems() const { return m_sshKeyChoice.Items(); }
    int SshKeyIndex() const { return m_sshKeyChoice.Index(); }
    QStringList IdentityItems() const { return m_identityChoice.Items(); }
    int IdentityIndex() const { return m_identityChoice.Index(); }
    QString PublicKey() const { return m_publicKey; }
    TestStatusLine* TestLine() { return &m_testLine; }
    QString TestStatusText() const { return m_testLine.Text(); }
    Theme::Tone TestStatusTone() const { return m_testLine.StatusTone(); }
    bool Testing() const { return m_testLine.IsTesting(); }
    // Save or Remove runs: both are disabled until it ends.
    bool Busy() const { return m_saving || m_removing; }
    bool RemoveVisible() const { return m_connection.has_value(); }
    RowListModel* Containers() const { return m_containerList.Rows(); }
    QString ContainersStatusText() const { return m_containerList.StatusText(); }
    Theme::Tone ContainersStatusTone() const { return m_containerList.StatusTone(); }
    int ContainersStatusToneValue() const { return static_cast<int>(m_containerList.StatusTone()); }

    // The guest's SSH endpoint: the demonstration guest, or the stored
    // connection (under its own id, so its pin holds); none before a
    // connection is loaded or after it is removed. connectionChanged tells
    // when it changes.
    std::optional<Core::Endpoints::EndpointConfig> ConnectionEndpoint() const;
    // The guest's address while no connection is stored and the field is
    // empty (a page that learns it from the host); otherwise nothing.
    void SuggestHost(const QString& address);

    // Lists the guest's containers (Docker flavour) when there is a
    // connection and the page is shown. A newer call supersedes an older
    // one's answer; a listing that takes longer than its budget is given up
    // and said to have timed out.
    QCoro::Task<> PollContainersAsync();
    // What a page calls after each of its own polls, without awaiting it: a
    // listing beside the page's poll, unless one still runs, so a guest whose
    // docker hangs never holds the page's own reads.
    void StartContainerPoll();

    // Two SSH connects' worth and the listing after them.
    static constexpr std::chrono::seconds DefaultContainerListBudget{20};
    void SetContainerListBudget(std::chrono::milliseconds budget) { m_containerListBudget = budget; }

    void pickSshKey(int index) { m_sshKeyChoice.pick(index); }
    void pickIdentity(int index) { m_identityChoice.pick(index); }
    Q_INVOKABLE void copyPublicKey();
    Q_INVOKABLE void test();
    Q_INVOKABLE void save();
    Q_INVOKABLE void remove();
    Q_INVOKABLE void editSettings();
    Q_INVOKABLE void openContainer(int index);

    // The bodies behind the invokables, for tests.
    QCoro::Task<> LoadAsync();
    QCoro::Task<> TestAsync();
    QCoro::Task<> SaveAsync();
    QCoro::Task<> RemoveAsync();
    bool IsLoaded() const { return m_loaded; }

Q_SIGNALS:
    void sectionChanged();
    void hostChanged();
    void usernameChanged();
    void methodIndexChanged();
    void credentialsChanged();
    void busyChanged();
    void containersChanged();
    void connectionChanged();

private:
    struct TestedTarget {
        QString Host;
        std::int32_t Port = 0;
        Core::Endpoints::AuthMethod Method{};
        QUuid CredentialId;
        std::optional<QString> Username;
        bool operator==(const TestedTarget&) const = default;
    };
    // The last completed test, or the loaded connection with its pin.
    struct Tested {
        std::optional<QString> Fingerprint;
        bool Failed = false;
        TestedTarget Target;
    };

    void OnShownChanged();
    Core::Endpoints::AuthMethod SelectedMethod() const;
    // False, with the reason in the test line, when the address is blank or
    // cannot be read (a port out of range, a bracket left open).
    bool CheckAddress();
    std::optional<TestedTarget> FormTarget() const;
    // Wires a picker's "Add new…" to the add form of its kind.
    void Wire(CredentialChoice& choice, GuestCredentialKind kind);
    // Shows the chosen key's public line.
    void ApplySshKeySelection();
    void OnCredentialSaved(const GuestCredential& credential);
    void ShowSetup(bool setup);
    void SetSaving(bool saving);
    void SetRemoving(bool removing);
    void ResetForm();
    // The whole form was filled or emptied at once.
    void FormReplaced();
    QCoro::Task<> RunTestAsync(Framework::Guard guard, TestedTarget target,
                               std::optional<Core::Credentials::SshKeyCredential> key,
                               std::optional<Core::Credentials::IdentityCredential> identity);

    Framework::PageViewModel& m_page;
    GuestSshPanelServices m_services;
    std::unique_ptr<GuestSshTarget> m_target;
    Framework::Lifetime const& m_lifetime;
    // Loads, actions and container polls: each invalidated when the page
    // is hidden, so nothing of them lands on a page nobody sees.
    Framework::Generation m_loads;
    Framework::Generation m_actions;
    Framework::Generation m_polls;
    std::chrono::milliseconds m_containerListBudget = DefaultContainerListBudget;
    int m_containerPollsRunning = 0;

    bool m_loaded = false;
    bool m_setupShown = true;
    QString m_host;
    QString m_username;
    int m_methodIndex = 0;
    QList<Core::Credentials::IdentityCredential> m_identities;
    QList<Core::Credentials::SshKeyCredential> m_sshKeys;
    CredentialChoice m_sshKeyChoice{{false, true, true}};
    CredentialChoice m_identityChoice{{false, true, true}};
    QString m_publicKey;
    std::optional<GuestSshConnection> m_connection;
    std::optional<Core::Endpoints::EndpointConfig> m_demoEndpoint;
    // The pin stored for the loaded connection's id.
    std::optional<QString> m_storedPin;
    Tested m_tested;
    TestStatusLine m_testLine;
    bool m_saving = false;
    bool m_removing = false;
    GuestContainerList m_containerList;
};

} // namespace Tollgard::App::Pages
