#include "app/pages/tools/WakeOnLanToolViewModel.h"

#include "app/localization/AppStrings.h"
#include "app/pages/tools/ToolTexts.h"
#include "core/network/WakeOnLanTargetCheck.h"

namespace Tollgard::App::Pages {

using Core::Network::WakeOnLanTarget;
using Localization::Text;

namespace {

template<typename Signal>
void Assign(QString& field, const QString& value, WakeOnLanToolViewModel* page, Signal changed)
{
    if (field != value) {
        field = value;
        Q_EMIT(page->*changed)();
    }
}

} // namespace

WakeOnLanToolViewModel::WakeOnLanToolViewModel(Core::Network::IWakeOnLanService& wakeOnLan,
                                               Core::Network::IWakeOnLanTargetStore& targets,
                                               Platform::StoreChanges& changes)
    : m_wakeOnLan(wakeOnLan), m_store(targets)
{
    SetTitle(Text("tools.wakeOnLan"));
    // A backup import changes the targets behind the page's back.
    connect(&changes, &Platform::StoreChanges::wakeOnLanTargetsChanged, this, [this] {
        if (IsShown()) {
            Run(LoadAsync());
        }
    });
}

void WakeOnLanToolViewModel::setName(const QString& name)
{
    Assign(m_name, name, this, &WakeOnLanToolViewModel::nameChanged);
}

void WakeOnLanToolViewModel::setMacAddress(const QString& mac)
{
    Assign(m_mac, mac, this, &WakeOnLanToolViewModel::macAddressChanged);
}

void WakeOnLanToolViewModel::setBroadcastAddress(const QString& broadcast)
{
    Assign(m_broadcast, broadcast, this, &WakeOnLanToolViewModel::broadcastAddressChanged);
}

void WakeOnLanToolViewModel::setPort(const QString& port)
{
    Assign(m_port, port, this, &WakeOnLanToolViewModel::portChanged);
}

void WakeOnLanToolViewModel::setSelectedIndex(int index)
{
    if (index < 0 || index >= m_targets.size()) {
        index = -1;
    }
    if (index != m_selectedIndex) {
        m_selectedIndex = index;
        Q_EMIT selectedIndexChanged();
    }
    if (index < 0) {
        return;
    }
    // A stored port outside 1 to 65535 (an old backup) still shows as it is;
    // a wake with it is refused.
    const auto& target = m_targets.at(index);
    setMacAddress(target.MacAddress);
    setBroadcastAddress(target.BroadcastAddress);
    setPort(QString::number(target.Port));
    setName(target.Name);
}

std::optional<int> WakeOnLanToolViewModel::TypedPort() const
{
    if (m_port.trimmed().isEmpty()) {
        return DefaultPort;
    }
    return ToolTexts::Port(m_port);
}

QString WakeOnLanToolViewModel::TypedBroadcast() const
{
    const auto broadcast = m_broadcast.trimmed();
    return broadcast.isEmpty() ? DefaultBroadcast() : broadcast;
}

QCoro::Task<> WakeOnLanToolViewModel::LoadAsync()
{
    auto guard = m_loads.Next();
    auto targets = co_await m_store.GetAllAsync();
    if (!guard) {
        co_return;
    }
    const QUuid selected = m_selectedIndex >= 0 ? m_targets.at(m_selectedIndex).Id : QUuid();
    m_targets = targets;
    QStringList names;
    int index = -1;
    for (qsizetype i = 0; i < m_targets.size(); ++i) {
        names.append(m_targets.at(i).Name);
        if (!selected.isNull() && m_targets.at(i).Id == selected) {
            index = static_cast<int>(i);
        }
    }
    if (names != m_targetNames) {
        m_targetNames = names;
        Q_EMIT targetNamesChanged();
    }
    // The selection follows its target by id, never an index that now
    // names another one.
    if (index != m_selectedIndex) {
        m_selectedIndex = index;
        Q_EMIT selectedIndexChanged();
    }
}

QCoro::Task<> WakeOnLanToolViewModel::SaveAsync()
{
    auto guard = Alive();
    const auto mac = m_mac.trimmed();
    const auto name = m_name.trimmed();
    const auto port = TypedPort();
    if (mac.isEmpty()) {
        ShowFailure(Framework::Failures::Invalid("wakeOnLan.macRequired"));
        co_return;
    }
    if (!m_wakeOnLan.IsValidMacAddress(mac)) {
        ShowFailure(Framework::Failures::Invalid("wakeOnLan.macInvalid"));
        co_return;
    }
    if (name.isEmpty()) {
        ShowFailure(Framework::Failures::Invalid("wakeOnLan.nameRequired"));
        co_return;
    }
    if (!port) {
        ShowFailure(Framework::Failures::Invalid("wakeOnLan.portInvalid"));
        co_return;
    }
    QUuid id = QUuid::createUuid();
    for (const auto& target : m_targets) {
        if (!target.Name.isEmpty() && target.Name.compare(name, Qt::CaseInsensitive) == 0) {
            id = target.Id;
            break;
        }
    }
    const WakeOnLanTarget target{id, name, mac, TypedBroadcast(), *port};
    // The rules a backup is held to: what is left of them once the fields
    // above are there.
    using Core::Network::WakeOnLanField;
    if (const auto field = Core::Network::FieldNotAccepted(target)) {
        switch (*field) {
        case WakeOnLanField::Name:
            ShowFailure(Framework::Failures::Invalid("input.controlCharacter.name"));
            break;
        case WakeOnLanField::MacAddress:
            ShowFailure(Framework::Failures::Invalid("wakeOnLan.macInvalid"));
            break;
        case WakeOnLanField::BroadcastAddress:
            ShowFailure(Framework::Failures::Stated("wakeOnLan.broadcastNotAddress", {target.BroadcastAddress}));
            break;
        case WakeOnLanField::Port:
            ShowFailure(Framework::Failures::Invalid("wakeOnLan.portInvalid"));
            break;
        }
        co_return;
    }
    co_await m_store.SaveAsync(target);
    if (!guard) {
        co_return;
    }
    setName({});
    co_await LoadAsync();
    if (!guard) {
        co_return;
    }
    ShowStatus(Text("wakeOnLan.saved", {name}), Theme::Tone::Success);
}

QCoro::Task<> WakeOnLanToolViewModel::DeleteAsync()
{
    auto guard = Alive();
    if (m_selectedIndex < 0 || m_selectedIndex >= m_targets.size()) {
        co_return;
    }
    const auto id = m_targets.at(m_selectedIndex).Id;
    co_await m_store.DeleteAsync(id);
    if (!guard) {
        co_return;
    }
    setSelectedIndex(-1);
    co_await LoadAsync();
}

QCoro::Task<> WakeOnLanToolViewModel::WakeAsync()
{
    auto guard = Alive();
    const auto mac = m_mac.trimmed();
    const auto port = TypedPort();
    if (m_waking) {
        co_return;
    }
    if (mac.isEmpty()) {
        ShowFailure(Framework::Failures::Invalid("wakeOnLan.macRequired"));
        co_return;
    }
    if (!m_wakeOnLan.IsValidMacAddress(mac)) {
        ShowFailure(Framework::Failures::Invalid("wakeOnLan.macInvalid"));
        co_return;
    }
    if (!port) {
        ShowFailure(Framework::Failures::Invalid("wakeOnLan.portInvalid"));
        co_return;
    }
    SetWaking(true);
    const auto result = co_await m_wakeOnLan.SendMagicPacketAsync(mac, TypedBroadcast(), *port, guard.Token());
    if (!guard) {
        co_return;
    }
    SetWaking(false);
    if (result) {
        ShowStatus(Text("wakeOnLan.sent"), Theme::Tone::Success);
    } else {
        ShowFailure(Framework::Failure(result.error(), Text("wakeOnLan.action")));
    }
}

void WakeOnLanToolViewModel::SetWaking(bool waking)
{
    if (waking != m_waking) {
        m_waking = waking;
        Q_EMIT wakingChanged();
    }
}

} // namespace Tollgard::App::Pages
