#include "app/pages/tools/CertificateToolViewModel.h"

#include "app/localization/AppStrings.h"
#include "app/pages/tools/ToolTexts.h"
#include "core/common/Errors.h"
#include "core/ssh/SshUrlParser.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace Tollgard::App::Pages {

using Core::Tls::CertificateDetails;
using Localization::Text;

namespace {

const QString LeafEnding = QStringLiteral(".cer");
const QString IntermediatePart = QStringLiteral("-intermediate-");
const QString RootEnding = QStringLiteral("-root.cer");

QString DateText(const QDateTime& instant)
{
    return QLocale().toString(instant.toLocalTime(), QStringLiteral("yyyy-MM-dd HH:mm"));
}

CertificateCard BuildCard(const CertificateDetails& details, const QString& role, const QString& fileName,
                          const QDateTime& now)
{
    CertificateCard card;
    card.RoleLabel = role;
    card.Subject = details.Subject;
    card.Issuer = details.Issuer;
    card.ValidFromText = DateText(details.NotBefore);
    card.ValidUntilText = DateText(details.NotAfter);
    card.ValidUntilTone = Theme::Tone::Neutral;
    if (now > details.NotAfter) {
        card.ValidUntilText += QStringLiteral(" · ") + Text("certificate.expired");
        card.ValidUntilTone = Theme::Tone::Warning;
    } else if (now < details.NotBefore) {
        card.ValidUntilText += QStringLiteral(" · ") + Text("certificate.notYetValid");
        card.ValidUntilTone = Theme::Tone::Warning;
    }
    card.Fingerprint = details.FingerprintSha256;
    card.SerialNumber = details.SerialNumber;
    card.SignatureAlgorithm = details.SignatureAlgorithm;
    card.SubjectAlternativeNamesText = details.SubjectAlternativeNames.join(QStringLiteral(", "));
    card.RawData = details.RawData;
    card.FileName = fileName;
    return card;
}

} // namespace

int CertificateCardModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_cards.size());
}

QVariant CertificateCardModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_cards.size()) {
        return {};
    }
    const auto& card = m_cards.at(index.row());
    switch (role) {
    case RoleLabelRole:
        return card.RoleLabel;
    case SubjectRole:
        return card.Subject;
    case IssuerRole:
        return card.Issuer;
    case ValidFromRole:
        return card.ValidFromText;
    case ValidUntilRole:
        return card.ValidUntilText;
    case ValidUntilToneRole:
        return static_cast<int>(card.ValidUntilTone);
    case FingerprintRole:
        return card.Fingerprint;
    case SerialNumberRole:
        return card.SerialNumber;
    case SignatureAlgorithmRole:
        return card.SignatureAlgorithm;
    case SubjectAlternativeNamesRole:
        return card.SubjectAlternativeNamesText;
    default:
        return {};
    }
}

QHash<int, QByteArray> CertificateCardModel::roleNames() const
{
    return {{RoleLabelRole, "roleLabel"},
            {SubjectRole, "subject"},
            {IssuerRole, "issuer"},
            {ValidFromRole, "validFrom"},
            {ValidUntilRole, "validUntil"},
            {ValidUntilToneRole, "validUntilTone"},
            {FingerprintRole, "fingerprint"},
            {SerialNumberRole, "serialNumber"},
            {SignatureAlgorithmRole, "signatureAlgorithm"},
            {SubjectAlternativeNamesRole, "subjectAlternativeNames"}};
}

void CertificateCardModel::Replace(QList<CertificateCard> cards)
{
    // Every inspection shows a new chain: no card of the last one stays.
    if (!m_cards.isEmpty()) {
        beginRemoveRows({}, 0, static_cast<int>(m_cards.size()) - 1);
        m_cards.clear();
        endRemoveRows();
    }
    if (!cards.isEmpty()) {
        beginInsertRows({}, 0, static_cast<int>(cards.size()) - 1);
        m_cards = std::move(cards);
        endInsertRows();
    }
}

CertificateToolViewModel::CertificateToolViewModel(Core::Tls::ICertificateInspectionService& inspection,
                                                   Framework::DialogService& dialogs, QString downloadFolder)
    : m_inspection(inspection), m_dialogs(dialogs), m_downloadFolder(std::move(downloadFolder)), m_files(this)
{
    SetTitle(Text("tools.certificate"));
}

void CertificateToolViewModel::setHost(const QString& host)
{
    if (host != m_host) {
        m_host = host;
        Q_EMIT hostChanged();
    }
}

QString CertificateToolViewModel::SafeFileStem(const QString& host)
{
    QString stem;
    for (const QChar c : host) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') ||
                           c == QLatin1Char('_') || c == QLatin1Char('.');
        stem += plain ? c : QLatin1Char('_');
    }
    // No hidden file, no "..".
    while (stem.startsWith(QLatin1Char('.'))) {
        stem[0] = QLatin1Char('_');
    }
    return stem.isEmpty() ? QStringLiteral("certificate") : stem.left(100);
}

QList<CertificateCard> CertificateToolViewModel::BuildCards(const QString& host, const CertificateDetails& certificate,
                                                            const QList<CertificateDetails>& chain,
                                                            const QDateTime& now)
{
    const auto stem = SafeFileStem(host);
    QList<CertificateCard> cards{BuildCard(certificate, Text("certificate.server"), stem + LeafEnding, now)};
    if (chain.isEmpty()) {
        return cards;
    }
    qsizetype root = chain.size() - 1;
    for (qsizetype i = 0; i < chain.size(); ++i) {
        if (chain.at(i).Subject == chain.at(i).Issuer) {
            root = i;
            break;
        }
    }
    int intermediate = 1;
    for (qsizetype i = 0; i < chain.size(); ++i) {
        if (i == root) {
            cards.append(BuildCard(chain.at(i), Text("certificate.root"), stem + RootEnding, now));
        } else {
            cards.append(BuildCard(chain.at(i), Text("certificate.intermediate", {intermediate}),
                                   stem + IntermediatePart + QString::number(intermediate) + LeafEnding, now));
            ++intermediate;
        }
    }
    return cards;
}

QCoro::Task<> CertificateToolViewModel::InspectAsync()
{
    auto guard = Alive();
    const auto typed = m_host.trimmed();
    if (m_inspecting) {
        co_return;
    }
    if (typed.isEmpty()) {
        ShowFailure(Framework::Failures::Invalid("certificate.missingHost"));
        m_cards.Replace({});
        co_return;
    }
    Core::Ssh::HostPort target;
    try {
        target = Core::Ssh::SshUrlParser::ParseHostPort(typed, 443);
    } catch (const Core::FormatError&) {
        ShowFailure(Framework::Failures::Invalid("certificate.badHost"));
        m_cards.Replace({});
        co_return;
    }
    SetInspecting(true);
    m_cards.Replace({});
    ShowStatus(Text("tools.working"), Theme::Tone::Neutral);
    Core::Tls::CertificateInspectionResult result;
    try {
        result = co_await m_inspection.InspectAsync(target.Host, target.Port, guard.Token());
    } catch (...) {
        if (guard) {
            SetInspecting(false);
        }
        throw;
    }
    if (!guard) {
        co_return;
    }
    SetInspecting(false);
    if (!result) {
        ShowFailure(Framework::Failure(result.error(), Text("certificate.action"), target.Host));
        co_return;
    }
    ClearStatus();
    m_cards.Replace(BuildCards(target.Host, result->Certificate, result->Chain.value_or(QList<CertificateDetails>{}),
                               QDateTime::currentDateTime()));
}

QCoro::Task<> CertificateToolViewModel::DownloadAsync(int index)
{
    auto alive = Alive();
    if (index < 0 || index >= m_cards.Cards().size()) {
        co_return;
    }
    const CertificateCard card = m_cards.Cards().at(index);
    // The save dialog starts in the download folder (home when it is gone).
    const QString folder = QFileInfo(m_downloadFolder).isDir() ? m_downloadFolder : QDir::homePath();
    const QString suggested = QDir(folder).filePath(card.FileName);
    const auto saved = co_await m_files.SaveAsync(suggested, card.RawData, m_dialogs, alive.Token());
    if (!alive) {
        co_return;
    }
    using Framework::FileRequest;
    switch (saved.Result) {
    case FileRequest::SaveOutcome::Saved:
        ShowStatus(Text("certificate.saved", {QDir::toNativeSeparators(saved.Path)}), Theme::Tone::Success);
        break;
    case FileRequest::SaveOutcome::NotChosen:
    case FileRequest::SaveOutcome::KeptExisting:
        ShowStatus(Text("certificate.notSaved"), Theme::Tone::Neutral);
        break;
    case FileRequest::SaveOutcome::DialogFailed:
        ShowFailure(Framework::Failures::Stated("fileDialog.failed"));
        break;
    case FileRequest::SaveOutcome::WriteFailed:
        ShowFailure(
            Framework::Failures::FromKind(Framework::Outcome::Failed, saved.Error,
                                          Text("certificate.saveAction", {QDir::toNativeSeparators(saved.Path)})));
        break;
    case FileRequest::SaveOutcome::Canceled:
        break;
    }
}

void CertificateToolViewModel::SetInspecting(bool inspecting)
{
    if (inspecting != m_inspecting) {
        m_inspecting = inspecting;
        Q_EMIT inspectingChanged();
    }
}

} // namespace Tollgard::App::Pages
