#include "app/pages/tools/WhoisToolViewModel.h"

#include "app/localization/AppStrings.h"
#include "app/pages/tools/ToolTexts.h"

#include <algorithm>

namespace Tollgard::App::Pages {

using Localization::Text;

WhoisToolViewModel::WhoisToolViewModel(Core::Diagnostics::IWhoisService& whois) : m_whois(whois)
{
    SetTitle(Text("tools.whois"));
}

void WhoisToolViewModel::setQuery(const QString& query)
{
    if (query != m_query) {
        m_query = query;
        Q_EMIT queryChanged();
    }
}

QCoro::Task<> WhoisToolViewModel::LookupAsync()
{
    auto guard = Alive();
    const auto query = m_query.trimmed();
    if (m_lookingUp) {
        co_return;
    }
    if (query.isEmpty()) {
        ShowFailure(Framework::Failures::Invalid("tools.queryRequired"));
        co_return;
    }
    // The query goes to the server as one line: a control character (a tab,
    // a line break, an escape) would change what the server is asked.
    if (std::any_of(query.begin(), query.end(), [](QChar c) { return c.category() == QChar::Other_Control; })) {
        SetResponse({});
        ShowFailure(Framework::Failures::Invalid("whois.controlCharacters"));
        co_return;
    }
    SetLookingUp(true);
    SetResponse({});
    ShowStatus(Text("tools.working"), Theme::Tone::Neutral);
    Core::Diagnostics::WhoisResult result;
    try {
        result = co_await m_whois.LookupAsync(query, guard.Token());
    } catch (...) {
        if (guard) {
            SetLookingUp(false);
        }
        throw;
    }
    if (!guard) {
        co_return;
    }
    SetLookingUp(false);
    if (result.Reply) {
        ClearStatus();
        SetResponse(*result.Reply);
    } else {
        ShowFailure(Framework::Failure(result.Reply.error(), Text("whois.action"), result.Server));
    }
}

void WhoisToolViewModel::SetLookingUp(bool lookingUp)
{
    if (lookingUp != m_lookingUp) {
        m_lookingUp = lookingUp;
        Q_EMIT lookingUpChanged();
    }
}

void WhoisToolViewModel::SetResponse(const QString& response)
{
    if (response != m_response) {
        m_response = response;
        Q_EMIT responseChanged();
    }
}

} // namespace Tollgard::App::Pages
