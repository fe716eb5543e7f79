// The contact list over a 5,000-user domain book: showing every group open up to the first
// painted frame, scrolling one page, a keystroke's results up to the painted frame, and what a
// presence change of one user repaints; next to Qt's own list view over the same names.
#include "platform/json/ordered_json.h"

#include "platform/async/virtual_timer_factory.h"
#include "support/domain_book.h"
#include "support/ratio_reporter.h"
#include "talvano/pages/contacts/contact_groups.h"
#include "talvano/state/contact_providers.h"
#include "talvano/state/contact_search.h"
#include "talvano/state/design_providers.h"

#include <QApplication>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>

#include <chrono>
#include <cstdio>
#include <memory>

using namespace talvano;

namespace {

using benchsupport::contactCount;
using benchsupport::fixture;

QStringList fixtureNames() {
    QStringList names;
    for (const auto& g : fixture()) {
        names << g.displayName;
        for (const auto& c : g.contacts) {
            names << c.displayName;
        }
    }
    return names;
}

long residentKiB() {
    long pages = 0;
    long resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(f);
    }
    return resident * 4;
}

struct Window {
    platform::NullLogger log;
    platform::VirtualTimerFactory timers{log};
    platform::ProviderContainer container{log, timers};
    std::unique_ptr<ContactGroups> list;

    Window() {
        container.read(designStorageProvider)->setDesign();
        container.read(iconStorageProvider)->setDesign();
        list = std::make_unique<ContactGroups>(container);
        list->setAttribute(Qt::WA_DontShowOnScreen);
        list->resize(425, 600);
        list->show();
        QApplication::processEvents();
    }
    void showAll(std::optional<QString> query = std::nullopt, QList<ContactGroup> groups = fixture()) {
        ContactGroups::Args args;
        args.groups = std::move(groups);
        args.allOpen = true;
        args.query = std::move(query);
        list->showGroups(std::move(args));
    }
    void paint() { list->viewport()->repaint(); }
};

struct Baseline {
    QStringListModel model{fixtureNames()};
    QListView view;
    Baseline() {
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.setUniformItemSizes(true);
        view.resize(425, 600);
        view.show();
        QApplication::processEvents();
    }
};

// From the decoded book to the first painted frame, every group open.
void BM_ShowDomainTabAllOpen(benchmark::State& state) {
    Window w;
    w.paint();
    const long before = residentKiB();
    for (auto _ : state) {
        w.showAll();
        w.paint();
    }
    state.counters["rssGrowthMiB"] = static_cast<double>(residentKiB() - before) / 1024.0;
}
BENCHMARK(BM_ShowDomainTabAllOpen)->Unit(benchmark::kMillisecond);

// Qt's list view: the same names set into its model and painted.
void BM_BaselineListViewShow(benchmark::State& state) {
    Baseline b;
    const QStringList names = fixtureNames();
    for (auto _ : state) {
        b.model.setStringList(names);
        b.view.doItemsLayout();
        b.view.viewport()->repaint();
    }
}
BENCHMARK(BM_BaselineListViewShow)->Unit(benchmark::kMillisecond);

// One page down (wrapping at the end), painted.
void BM_ScrollOnePage(benchmark::State& state) {
    Window w;
    w.showAll();
    w.paint();
    QScrollBar* bar = w.list->verticalScrollBar();
    for (auto _ : state) {
        bar->setValue(bar->value() + bar->pageStep() > bar->maximum() ? 0 : bar->value() + bar->pageStep());
        w.paint();
    }
    state.counters["rowsPerFrame"] = w.list->rowsPainted();
}
BENCHMARK(BM_ScrollOnePage)->Unit(benchmark::kMillisecond);

void BM_BaselineListViewScroll(benchmark::State& state) {
    Baseline b;
    QScrollBar* bar = b.view.verticalScrollBar();
    for (auto _ : state) {
        bar->setValue(bar->value() + bar->pageStep() > bar->maximum() ? 0 : bar->value() + bar->pageStep());
        b.view.viewport()->repaint();
    }
}
BENCHMARK(BM_BaselineListViewScroll)->Unit(benchmark::kMillisecond);

const QString keystrokes[] = {QStringLiteral("и"), QStringLiteral("ив"), QStringLiteral("ива"),
                              QStringLiteral("иван"), QStringLiteral("иванов")};

// The UI thread's part of a keystroke once the worker's result is there: the found groups
// shown with the text highlighted, painted.
void BM_KeystrokeUiPart(benchmark::State& state) {
    Window w;
    QList<ContactGroup> results[std::size(keystrokes)];
    for (std::size_t i = 0; i < std::size(keystrokes); ++i) {
        results[i] = searchContactGroups(ContactQuery{fixture(), keystrokes[i]});
    }
    std::size_t k = 0;
    for (auto _ : state) {
        const std::size_t i = k++ % std::size(keystrokes);
        w.showAll(keystrokes[i], results[i]);
        w.paint();
    }
}
BENCHMARK(BM_KeystrokeUiPart)->Unit(benchmark::kMillisecond);

// The whole keystroke: the search itself (the worker's part, run here in line) and the UI part.
void BM_KeystrokeEndToEnd(benchmark::State& state) {
    Window w;
    std::size_t k = 0;
    for (auto _ : state) {
        const QString& text = keystrokes[k++ % std::size(keystrokes)];
        w.showAll(text, searchContactGroups(ContactQuery{fixture(), text}));
        w.paint();
    }
}
BENCHMARK(BM_KeystrokeEndToEnd)->Unit(benchmark::kMillisecond);

// A presence change of one user on screen: the rows the next frame draws.
void BM_PresenceChangeRepaint(benchmark::State& state) {
    Window w;
    w.showAll();
    w.paint();
    const Contact user = fixture()[0].contacts[2];
    bool talking = false;
    for (auto _ : state) {
        talking = !talking;
        w.container.notifier(contactPresenceProvider(user))
            .setState(talking ? pbxrest::UserState::opTalking : pbxrest::UserState::online);
        QApplication::processEvents();
    }
    state.counters["rowsRepainted"] = w.list->rowsPainted();
}
BENCHMARK(BM_PresenceChangeRepaint)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return benchsupport::runWithRatios(
        argc, argv,
        {{"show all open / list view", "BM_ShowDomainTabAllOpen", "BM_BaselineListViewShow"},
         {"scroll page / list view", "BM_ScrollOnePage", "BM_BaselineListViewScroll"},
         {"keystroke UI part / list view show", "BM_KeystrokeUiPart", "BM_BaselineListViewShow"}});
}
