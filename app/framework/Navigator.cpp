#include "app/framework/Navigator.h"

#include "core/common/Errors.h"

#include <algorithm>

namespace Tollgard::App::Framework {

Navigator::Navigator(std::vector<std::unique_ptr<PageViewModel>> tabRoots, QObject* parent) : PageHost(parent)
{
    // The composition's fault, never shown: the shell builds every tab.
    if (tabRoots.empty()) {
        throw Core::ArgumentError(Core::FailureKind::Failed, QStringLiteral("A navigator needs at least one tab"));
    }
    m_tabs.resize(tabRoots.size());
    for (size_t i = 0; i < tabRoots.size(); ++i) {
        if (!tabRoots[i]) {
            // Never shown (as above).
            throw Core::ArgumentError(Core::FailureKind::Failed, QStringLiteral("A tab needs a root page"));
        }
        tabRoots[i]->setParent(this);
        tabRoots[i]->m_navigator = this;
        m_tabs[i].push_back(tabRoots[i].release());
    }
}

Navigator::~Navigator()
{
    // Pages are children and die with the navigator; close them first so any
    // coroutine still out stops at its guard.
    for (auto& stack : m_tabs) {
        for (auto* page : stack) {
            page->Close();
        }
    }
    for (auto* page : m_modal) {
        page->Close();
    }
}

void Navigator::SetCurrentTab(int tab)
{
    if (tab < 0 || tab >= TabCount() || tab == m_currentTab) {
        return;
    }
    m_currentTab = tab;
    Q_EMIT CurrentTabChanged();
    Q_EMIT StacksChanged();
    UpdateShown();
}

int Navigator::Depth(int stack) const
{
    const auto* pages = StackAtOrNull(stack);
    return pages ? static_cast<int>(pages->size()) : 0;
}

PageViewModel* Navigator::Root(int tab) const
{
    return tab >= 0 && tab < TabCount() ? m_tabs[static_cast<size_t>(tab)].front() : nullptr;
}

PageViewModel* Navigator::ShownPage() const
{
    if (!m_windowShown) {
        return nullptr;
    }
    if (!m_modal.empty()) {
        return m_modal.back();
    }
    return m_tabs[static_cast<size_t>(m_currentTab)].back();
}

void Navigator::SetWindowShown(bool shown)
{
    m_windowShown = shown;
    UpdateShown();
}

PageViewModel* Navigator::Push(std::unique_ptr<PageViewModel> page) { return Adopt(std::move(page), m_currentTab); }

PageViewModel* Navigator::PushModal(std::unique_ptr<PageViewModel> page) { return Adopt(std::move(page), ModalStack); }

void Navigator::Pop()
{
    const auto depth = m_tabs[static_cast<size_t>(m_currentTab)].size();
    if (depth > 1) {
        PopTo(m_currentTab, depth - 1);
    }
}

void Navigator::PopToRoot() { PopTo(m_currentTab, 1); }

void Navigator::PopModal()
{
    if (!m_modal.empty()) {
        PopTo(ModalStack, m_modal.size() - 1);
    }
}

bool Navigator::CanGoBack() const { return !m_modal.empty() || m_tabs[static_cast<size_t>(m_currentTab)].size() > 1; }

bool Navigator::backKey()
{
    const auto* shown = ShownPage();
    if (shown && shown->KeepsKeys()) {
        return false;
    }
    return goBack();
}

void Navigator::Remove(PageViewModel* page)
{
    for (int stack = ModalStack; stack < TabCount(); ++stack) {
        const auto& pages = StackAt(stack);
        const auto found = std::find(pages.begin(), pages.end(), page);
        if (found == pages.end()) {
            continue;
        }
        // A tab's root page is never removed.
        const auto depth = static_cast<size_t>(found - pages.begin());
        if (stack != ModalStack && depth == 0) {
            return;
        }
        PopTo(stack, depth);
        return;
    }
}

bool Navigator::goBack()
{
    const bool modal = !m_modal.empty();
    const auto& stack = modal ? m_modal : m_tabs[static_cast<size_t>(m_currentTab)];
    if (!modal && stack.size() <= 1) {
        return false;
    }
    if (stack.back()->OnBackRequested()) {
        return false;
    }
    if (modal) {
        PopModal();
    } else {
        Pop();
    }
    return true;
}

QList<QObject*> Navigator::pages(int stack) const
{
    QList<QObject*> result;
    if (const auto* pages = StackAtOrNull(stack)) {
        for (auto* page : *pages) {
            result.append(page);
        }
    }
    return result;
}

Navigator::Stack& Navigator::StackAt(int stack)
{
    return stack == ModalStack ? m_modal : m_tabs.at(static_cast<size_t>(stack));
}

const Navigator::Stack* Navigator::StackAtOrNull(int stack) const
{
    if (stack == ModalStack) {
        return &m_modal;
    }
    return stack >= 0 && stack < TabCount() ? &m_tabs[static_cast<size_t>(stack)] : nullptr;
}

PageViewModel* Navigator::Adopt(std::unique_ptr<PageViewModel> page, int stack)
{
    if (!page) {
        // A caller's fault, never shown: every route makes its page.
        throw Core::ArgumentError(Core::FailureKind::Failed, QStringLiteral("No page to push"));
    }
    auto* adopted = page.release();
    adopted->setParent(this);
    adopted->m_navigator = this;
    StackAt(stack).push_back(adopted);
    Q_EMIT pagePushed(stack, adopted);
    Q_EMIT StacksChanged();
    UpdateShown();
    return adopted;
}

void Navigator::PopTo(int stack, size_t depth)
{
    auto& pages = StackAt(stack);
    if (pages.size() <= depth) {
        return;
    }
    std::vector<PageViewModel*> removed(pages.begin() + static_cast<std::ptrdiff_t>(depth), pages.end());
    pages.resize(depth);
    // The QML items go first (they bind to the view models), then the shown
    // page changes, then the popped pages close: their tokens fire and their
    // guards go stale. Each is deleted from the event loop once none of its
    // coroutines is left, after whatever handler popped them has returned.
    Q_EMIT pagesPopped(stack, static_cast<int>(depth));
    Q_EMIT StacksChanged();
    UpdateShown();
    for (auto* page : removed) {
        page->SetShown(false);
        page->Release();
    }
}

void Navigator::UpdateShown()
{
    auto* next = ShownPage();
    if (next == m_shown.data()) {
        return;
    }
    if (auto* previous = m_shown.data()) {
        previous->SetShown(false);
    }
    m_shown = next;
    if (next) {
        next->SetShown(true);
    }
    Q_EMIT ShownPageChanged();
}

} // namespace Tollgard::App::Framework
