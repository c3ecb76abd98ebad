#include "app/framework/TrustPrompt.h"

#include "app/framework/DialogService.h"
#include "app/localization/AppStrings.h"

namespace Tollgard::App::Framework {

using Localization::AppStrings;

QCoro::Task<TrustAnswer> TrustPrompt::AskAsync(TrustQuestion question, Core::Async::CancellationToken token)
{
    if (!question.NeedsAsking()) {
        co_return TrustAnswer::Trust;
    }
    DialogService::Question dialog;
    if (question.IsChange()) {
        dialog.Title = AppStrings::Get(QStringLiteral("trust.changedTitle"));
        dialog.Message =
            AppStrings::Get(QStringLiteral("trust.changedMessage"), {*question.Stored, question.Presented});
        dialog.AcceptText = AppStrings::Get(QStringLiteral("trust.acceptChange"));
        // Accepting a changed identity is the risky answer.
        dialog.Destructive = true;
    } else {
        dialog.Title = AppStrings::Get(QStringLiteral("trust.firstUseTitle"));
        dialog.Message = AppStrings::Get(QStringLiteral("trust.firstUseMessage"), {question.Presented});
        dialog.AcceptText = AppStrings::Get(QStringLiteral("trust.accept"));
    }
    dialog.CancelText = AppStrings::Get(QStringLiteral("common.cancel"));
    const bool accepted = co_await m_dialogs.AskAsync(std::move(dialog), std::move(token));
    co_return accepted ? TrustAnswer::Trust : TrustAnswer::Decline;
}

} // namespace Tollgard::App::Framework
