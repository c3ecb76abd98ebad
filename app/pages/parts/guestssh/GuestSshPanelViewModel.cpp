#include "app/pages/parts/guestssh/GuestSshPanelViewModel.h"

#include "app/framework/AppLog.h"
#include "app/framework/Failure.h"
#include "app/framework/PageViewModel.h"
#include "app/framework/IdentityFlows.h"
#include "app/localization/AppStrings.h"
#include "app/pages/parts/credentials/CredentialLookup.h"
#include "core/ssh/SshKeyGenerator.h"
#include "core/ssh/SshUrlParser.h"

#include <QClipboard>
#include <QGuiApplication>

namespace Tollgard::App::Pages {

using Core::Credentials::IdentityCredential;
using Core::Credentials::SshKeyCredential;
using Core::Endpoints::AuthMethod;
using Core::Endpoints::EndpointConfig;
using Core::Ssh::SshUrlParser;
using Localization::Text;
using Theme::Tone;

namespace {

// Puts back the key a stored connection accepted, after a save that replaced
// it stopped before the connection itself was written.
QCoro::Task<> RestorePinAsync(Core::Ssh::IHostKeyStore& keys, QUuid id, QString pin)
{
    try {
        co_await keys.SaveFingerprintAsync(id, pin);
    } catch (...) {
        qCWarning(appLog) << "guest SSH panel: the earlier pin could not be restored";
    }
}

// The method picker's entries, in order.
constexpr AuthMethod Methods[] = {AuthMethod::SshKey, AuthMethod::Identity};

constexpr std::int32_t DefaultSshPort = 22;

bool IsBlank(const QString& text) { return text.trimmed().isEmpty(); }

} // namespace

GuestSshPanelViewModel::GuestSshPanelViewModel(Framework::PageViewModel& page, const Framework::Lifetime& lifetime,
                                               GuestSshPanelServices services, std::unique_ptr<GuestSshTarget> target,
                                               QObject* parent)
    : QObject(parent), m_page(page), m_services(std::move(services)), m_target(std::move(target)), m_lifetime(lifetime),
      m_loads(lifetime), m_actions(lifetime), m_polls(lifetime), m_containerList(this)
{
    connect(&m_page, &Framework::PageViewModel::ShownChanged, this, &GuestSshPanelViewModel::OnShownChanged);
    Wire(m_sshKeyChoice, GuestCredentialKind::SshKey);
    Wire(m_identityChoice, GuestCredentialKind::Identity);
    connect(&m_sshKeyChoice, &CredentialChoice::chosenChanged, this, &GuestSshPanelViewModel::ApplySshKeySelection);
    connect(&m_identityChoice, &CredentialChoice::chosenChanged, this, &GuestSshPanelViewModel::credentialsChanged);
}

GuestSshPanelViewModel::~GuestSshPanelViewModel() = default;

void GuestSshPanelViewModel::OnShownChanged()
{
    if (m_page.IsShown()) {
        if (!m_loaded) {
            m_page.Run(LoadAsync());
        }
        return;
    }
    // Nothing that runs now may land on a page nobody sees: its buttons come
    // back enabled, and a load that did not finish starts again when the page
    // is shown again.
    m_loads.Invalidate();
    m_actions.Invalidate();
    m_polls.Invalidate();
    if (m_testLine.IsTesting()) {
        m_testLine.Show(Tone::None, {});
    }
    m_testLine.Stop();
    SetSaving(false);
    SetRemoving(false);
}

QStringList GuestSshPanelViewModel::MethodLabels() const
{
    return {Text("editor.method.sshKey"), Text("editor.method.identity")};
}

void GuestSshPanelViewModel::SetHost(const QString& host)
{
    if (host != m_host) {
        m_host = host;
        Q_EMIT hostChanged();
    }
}

void GuestSshPanelViewModel::SetUsername(const QString& username)
{
    if (username != m_username) {
        m_username = username;
        Q_EMIT usernameChanged();
    }
}

void GuestSshPanelViewModel::SetMethodIndex(int index)
{
    const int clamped = index == 1 ? 1 : 0;
    if (clamped != m_methodIndex) {
        m_methodIndex = clamped;
        Q_EMIT methodIndexChanged();
    }
}

AuthMethod GuestSshPanelViewModel::SelectedMethod() const { return Methods[m_methodIndex]; }

std::optional<EndpointConfig> GuestSshPanelViewModel::ConnectionEndpoint() const
{
    if (m_demoEndpoint) {
        return m_demoEndpoint;
    }
    if (m_connection) {
        return m_target->EndpointOf(*m_connection);
    }
    return std::nullopt;
}

void GuestSshPanelViewModel::SuggestHost(const QString& address)
{
    if (!m_connection && m_host.isEmpty() && !address.isEmpty()) {
        SetHost(address);
    }
}

void GuestSshPanelViewModel::ApplySshKeySelection()
{
    if (const auto key = m_sshKeyChoice.ChosenIn(m_sshKeys)) {
        m_publicKey = Core::Ssh::SshKeyGenerator::ToPublicIdentity(key->PublicKeyBytes).PublicKeyOpenSsh;
    } else {
        m_publicKey.clear();
    }
    Q_EMIT credentialsChanged();
}

void GuestSshPanelViewModel::Wire(CredentialChoice& choice, GuestCredentialKind kind)
{
    choice.setParent(this);
    connect(&choice, &CredentialChoice::addRequested, this, [this, kind] {
        if (!m_services.OpenEditor) {
            // No add form: the picker goes back to the credential in use.
            if (kind == GuestCredentialKind::SshKey) {
                m_sshKeyChoice.Replace(m_sshKeys);
            } else {
                m_identityChoice.Replace(m_identities);
            }
            return;
        }
        // The picker shows the add-new entry while the chosen credential stays
        // in use until the form saves another.
        QPointer<GuestSshPanelViewModel> self(this);
        m_services.OpenEditor(kind, [self](GuestCredential credential) {
            if (self) {
                self->OnCredentialSaved(credential);
            }
        });
    });
}

void GuestSshPanelViewModel::OnCredentialSaved(const GuestCredential& credential)
{
    if (m_page.IsClosed()) {
        return;
    }
    if (const auto* key = std::get_if<SshKeyCredential>(&credential)) {
        m_sshKeys.append(*key);
        m_sshKeyChoice.Replace(m_sshKeys, key->Id);
    } else if (const auto* identity = std::get_if<IdentityCredential>(&credential)) {
        m_identities.append(*identity);
        m_identityChoice.Replace(m_identities, identity->Id);
    }
}

void GuestSshPanelViewModel::copyPublicKey()
{
    if (m_publicKey.isEmpty()) {
        return;
    }
    if (auto* clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(m_publicKey);
    }
}

void GuestSshPanelViewModel::ShowSetup(bool setup)
{
    m_setupShown = setup;
    Q_EMIT sectionChanged();
}

void GuestSshPanelViewModel::editSettings() { ShowSetup(true); }

void GuestSshPanelViewModel::SetSaving(bool saving)
{
    if (saving != m_saving) {
        m_saving = saving;
        Q_EMIT busyChanged();
    }
}

void GuestSshPanelViewModel::SetRemoving(bool removing)
{
    if (removing != m_removing) {
        m_removing = removing;
        Q_EMIT busyChanged();
    }
}

QCoro::Task<> GuestSshPanelViewModel::LoadAsync()
{
    auto guard = m_loads.Next();
    if (m_target->IsDemo()) {
        m_demoEndpoint = m_target->DemoEndpoint();
        m_loaded = true;
        ShowSetup(false);
        Q_EMIT credentialsChanged();
        Q_EMIT connectionChanged();
        co_await PollContainersAsync();
        co_return;
    }
    auto identities = co_await m_services.Credentials.GetIdentitiesAsync();
    if (!guard) {
        co_return;
    }
    auto sshKeys = co_await m_services.Credentials.GetSshKeysAsync();
    if (!guard) {
        co_return;
    }
    auto connection = co_await m_target->LoadAsync();
    if (!guard) {
        co_return;
    }
    std::optional<QString> pin;
    if (connection) {
        const QUuid id = connection->Id;
        pin = co_await m_services.HostKeys.GetFingerprintAsync(id);
        if (!guard) {
            co_return;
        }
    }
    // Everything read: applied at once, so a load dropped midway leaves the
    // form as it was.
    m_identities = identities;
    m_sshKeys = sshKeys;
    m_connection = connection;
    m_loaded = true;
    const bool identity = connection && connection->Method == AuthMethod::Identity;
    const bool sshKey = connection && connection->Method == AuthMethod::SshKey;
    m_methodIndex = identity ? 1 : 0;
    m_sshKeyChoice.Replace(m_sshKeys, sshKey ? std::optional(connection->CredentialId) : std::nullopt);
    m_identityChoice.Replace(m_identities, identity ? std::optional(connection->CredentialId) : std::nullopt);
    if (!connection) {
        FormReplaced();
        ShowSetup(true);
        co_return;
    }
    m_host = connection->IpAddress;
    m_username = connection->Username.value_or(QString());
    m_storedPin = pin;
    // A stored connection with its pin counts as tested, for exactly what
    // it stores.
    const auto hostPort = SshUrlParser::ParseHostPort(connection->IpAddress.trimmed(), DefaultSshPort);
    m_tested = {pin, false,
                TestedTarget{hostPort.Host, hostPort.Port, connection->Method, connection->CredentialId,
                             sshKey ? std::optional(m_username.trimmed()) : std::nullopt}};
    FormReplaced();
    ShowSetup(false);
    Q_EMIT connectionChanged();
    co_await PollContainersAsync();
}

bool GuestSshPanelViewModel::CheckAddress()
{
    if (IsBlank(m_host)) {
        m_testLine.ShowFailure(Framework::Failures::Invalid("guestSsh.addressRequired"));
        return false;
    }
    // A mistyped port belongs beside the field that holds it, where no poll
    // of the page overwrites it.
    try {
        SshUrlParser::ParseHostPort(m_host.trimmed(), DefaultSshPort);
    } catch (const Core::FormatError&) {
        // The parser's refusal, stated by key: in the user's language.
        m_testLine.ShowFailure(Framework::Failures::FromException(std::current_exception()));
        return false;
    }
    return true;
}

std::optional<GuestSshPanelViewModel::TestedTarget> GuestSshPanelViewModel::FormTarget() const
{
    const auto hostPort = SshUrlParser::ParseHostPort(m_host.trimmed(), DefaultSshPort);
    const AuthMethod method = SelectedMethod();
    if (method == AuthMethod::SshKey) {
        if (!m_sshKeyChoice.ChosenId()) {
            return std::nullopt;
        }
        return TestedTarget{hostPort.Host, hostPort.Port, method, *m_sshKeyChoice.ChosenId(), m_username.trimmed()};
    }
    if (!m_identityChoice.ChosenId()) {
        return std::nullopt;
    }
    return TestedTarget{hostPort.Host, hostPort.Port, method, *m_identityChoice.ChosenId(), std::nullopt};
}

void GuestSshPanelViewModel::test() { m_page.Run(TestAsync()); }

QCoro::Task<> GuestSshPanelViewModel::TestAsync()
{
    if (m_testLine.IsTesting()) {
        co_return;
    }
    if (!CheckAddress()) {
        co_return;
    }
    std::optional<SshKeyCredential> key;
    std::optional<IdentityCredential> identity;
    if (SelectedMethod() == AuthMethod::SshKey) {
        if (IsBlank(m_username)) {
            m_testLine.ShowFailure(Framework::Failures::Invalid("guestSsh.userRequired"));
            co_return;
        }
        key = FindById(m_sshKeys, m_sshKeyChoice.ChosenId());
        if (!key) {
            m_testLine.ShowFailure(Framework::Failures::Invalid("guestSsh.sshKeyNotFound"));
            co_return;
        }
    } else {
        identity = FindById(m_identities, m_identityChoice.ChosenId());
        if (!identity) {
            m_testLine.ShowFailure(Framework::Failures::Invalid("guestSsh.identityNotFound"));
            co_return;
        }
    }
    const auto target = FormTarget();
    if (!target) {
        co_return;
    }
    auto guard = m_actions.Current();
    const auto testing = m_testLine.Begin(Text("editor.test.inProgress"));
    co_await RunTestAsync(guard, *target, key, identity);
}

QCoro::Task<> GuestSshPanelViewModel::RunTestAsync(Framework::Guard guard, TestedTarget target,
                                                   std::optional<SshKeyCredential> key,
                                                   std::optional<IdentityCredential> identity)
{
    const QString username = key ? target.Username.value_or(QString()) : identity->Username;
    // The key this guest is known by: the stored pin, or the key a test of
    // the same address confirmed since.
    Framework::PagePin pin(m_storedPin);
    if (m_tested.Fingerprint && m_tested.Target.Host == target.Host && m_tested.Target.Port == target.Port) {
        pin.Value = m_tested.Fingerprint;
    }
    auto& probes = m_services.HostKeyProbe;
    Framework::SshIdentityFlow::Login login;
    if (key) {
        login = [&probes, target, username, key = *key](QString expected, Core::Async::CancellationToken token) {
            return probes.ProbeWithSshKeyAsync(target.Host, target.Port, username, key, expected, token);
        };
    } else {
        login = [&probes, target, username, password = identity->Password](QString expected,
                                                                           Core::Async::CancellationToken token) {
            return probes.ProbeWithPasswordAsync(target.Host, target.Port, username, password, expected, token);
        };
    }
    Framework::SshIdentityFlow flow(m_services.Dialogs, probes);
    const Framework::IdentityPlace place{Text("guestSsh.connectAction"), target.Host};
    const auto outcome =
        co_await flow.RunAsync(guard, {target.Host, target.Port, username}, place, pin, std::move(login));
    if (!guard) {
        co_return;
    }
    // What Save may pin: the key a login was held to, and whether it passed.
    const bool failed = outcome.Problem.has_value();
    std::optional<QString> tested;
    if (!outcome.Fingerprint.isEmpty() && outcome.Connected) {
        tested = outcome.Fingerprint;
    }
    m_tested = {tested, failed, target};
    if (failed) {
        m_testLine.ShowFailure(*outcome.Problem);
    } else {
        m_testLine.Show(Tone::Success, Text("guestSsh.loggedIn", {outcome.Fingerprint}));
    }
}

void GuestSshPanelViewModel::save() { m_page.Run(SaveAsync()); }

QCoro::Task<> GuestSshPanelViewModel::SaveAsync()
{
    if (Busy() || m_demoEndpoint) {
        co_return;
    }
    if (!CheckAddress()) {
        co_return;
    }
    const AuthMethod method = SelectedMethod();
    if (method == AuthMethod::SshKey) {
        if (IsBlank(m_username)) {
            m_testLine.ShowFailure(Framework::Failures::Invalid("guestSsh.userRequired"));
            co_return;
        }
        if (!m_sshKeyChoice.ChosenId()) {
            m_testLine.ShowFailure(Framework::Failures::Invalid("guestSsh.sshKeyNotChosen"));
            co_return;
        }
    } else if (!m_identityChoice.ChosenId()) {
        m_testLine.ShowFailure(Framework::Failures::Invalid("guestSsh.identityNotChosen"));
        co_return;
    }
    // The fingerprint pinned is only ever the one seen at the target that
    // was tested: a form changed since needs a new test.
    const auto target = FormTarget();
    if (!m_tested.Fingerprint || !target || m_tested.Target != *target) {
        m_testLine.ShowFailure(Framework::Failures::Invalid("guestSsh.notTested"));
        co_return;
    }
    if (m_tested.Failed) {
        m_testLine.ShowFailure(Framework::Failures::Invalid("guestSsh.testFailed"));
        co_return;
    }
    GuestSshConnection connection{m_connection ? m_connection->Id : QUuid::createUuid(), m_host.trimmed(), method,
                                  target->CredentialId, method == AuthMethod::SshKey ? target->Username : std::nullopt};
    const QString fingerprint = *m_tested.Fingerprint;
    const std::optional<QString> previousPin = m_connection ? m_storedPin : std::nullopt;

    auto guard = m_actions.Current();
    // Open or closed, asked of the page's shared state: a shell torn down frees the page.
    const auto open = m_lifetime.Token();
    auto& hostKeys = m_services.HostKeys;
    SetSaving(true);
    Framework::ResetOnExit clear{guard, [this] { SetSaving(false); }};
    // The pin first: a connection is never stored without the key it must
    // present, so a failed pin write leaves no connection that takes any key.
    std::exception_ptr failure;
    try {
        const QUuid id = connection.Id;
        co_await hostKeys.SaveFingerprintAsync(id, fingerprint);
    } catch (...) {
        failure = std::current_exception();
    }
    const bool pinChanged = !failure && previousPin && *previousPin != fingerprint;
    if (!guard) {
        // Hidden or closed before the connection was written: the stored
        // connection keeps the key it accepted, and a hidden page's form
        // keeps its tested state for a later Save.
        if (pinChanged) {
            co_await RestorePinAsync(hostKeys, connection.Id, *previousPin);
        }
        co_return;
    }
    if (failure) {
        auto shown = Framework::Failures::FromException(failure);
        shown.Action = Text("guestSsh.saveAction");
        m_testLine.ShowFailure(shown);
        co_return;
    }
    try {
        co_await m_target->SaveAsync(connection);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && pinChanged) {
        // The stored connection is unchanged: so is the key it accepts.
        co_await RestorePinAsync(hostKeys, connection.Id, *previousPin);
    }
    if (!open) {
        co_return;
    }
    if (failure) {
        auto shown = Framework::Failures::FromException(failure);
        shown.Action = Text("guestSsh.saveAction");
        m_testLine.ShowFailure(shown);
        co_return;
    }
    m_connection = connection;
    m_storedPin = fingerprint;
    ShowSetup(false);
    Q_EMIT connectionChanged();
    if (guard) {
        co_await PollContainersAsync();
    }
}

void GuestSshPanelViewModel::remove() { m_page.Run(RemoveAsync()); }

QCoro::Task<> GuestSshPanelViewModel::RemoveAsync()
{
    if (Busy() || !m_connection) {
        co_return;
    }
    auto guard = m_actions.Current();
    const auto open = m_lifetime.Token();
    SetRemoving(true);
    Framework::ResetOnExit clear{guard, [this] { SetRemoving(false); }};
    const bool accepted = co_await m_services.Dialogs.ConfirmAsync(
        Text("guestSsh.removeTitle"), Text("guestSsh.removeMessage"), Text("guestSsh.removeAccept"),
        Text("common.cancel"), true, guard.Token());
    if (!guard || !accepted) {
        co_return;
    }
    std::exception_ptr failure;
    try {
        co_await m_target->DeleteAsync();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!open) {
        co_return;
    }
    if (failure) {
        auto shown = Framework::Failures::FromException(failure);
        shown.Action = Text("guestSsh.removeAction");
        m_testLine.ShowFailure(shown);
        co_return;
    }
    // The pin of the removed connection stays: the store keeps pins, and a
    // later Save makes a new id with a pin of its own.
    m_connection.reset();
    m_storedPin.reset();
    m_tested = {};
    ResetForm();
    ShowSetup(true);
    Q_EMIT connectionChanged();
}

void GuestSshPanelViewModel::FormReplaced()
{
    Q_EMIT hostChanged();
    Q_EMIT usernameChanged();
    Q_EMIT methodIndexChanged();
}

void GuestSshPanelViewModel::ResetForm()
{
    m_host.clear();
    m_username.clear();
    m_methodIndex = 0;
    m_testLine.Show(Tone::None, {});
    m_sshKeyChoice.Replace(m_sshKeys, std::nullopt);
    m_identityChoice.Replace(m_identities, std::nullopt);
    FormReplaced();
}

QCoro::Task<> GuestSshPanelViewModel::PollContainersAsync()
{
    if (!m_services.Docker || !m_page.IsShown()) {
        co_return;
    }
    const auto endpoint = ConnectionEndpoint();
    if (!endpoint) {
        co_return;
    }
    auto guard = m_polls.Next();
    const Framework::RunningCount running(m_lifetime.Token(), m_containerPollsRunning);
    auto deadline = Core::Async::CancellationTokenSource::CreateLinked({guard.Token()});
    deadline.CancelAfter(m_containerListBudget);
    std::optional<GuestContainerList::Listing> result;
    try {
        result = co_await m_services.Docker->GetContainersAsync(*endpoint, deadline.Token());
    } catch (const Core::Async::OperationCanceledError&) {
        if (!guard) {
            co_return;
        }
    }
    if (!guard || !m_page.IsShown()) {
        co_return;
    }
    m_containerList.Show(result);
    Q_EMIT containersChanged();
}

void GuestSshPanelViewModel::StartContainerPoll()
{
    if (m_containerPollsRunning > 0) {
        return;
    }
    m_page.Run(PollContainersAsync());
}

void GuestSshPanelViewModel::openContainer(int index)
{
    const auto endpoint = ConnectionEndpoint();
    const auto container = m_containerList.At(index);
    if (!endpoint || !container) {
        return;
    }
    m_services.Routes.OpenDockerContainer(*endpoint, container->first, container->second);
}

} // namespace Tollgard::App::Pages
