// Every accessor, in both languages: a non-empty text read from its own key with
// its arguments in their places.
#include "talvano/l10n/message_lookup.h"
#include "talvano/l10n/talvano_localizations.h"

#include <gtest/gtest.h>

#include <functional>
#include <type_traits>

using namespace talvano;
using namespace Qt::Literals::StringLiterals;

namespace {

using L = TalvanoLocalizations;

// Ties an accessor to its catalogue key. The read function calls the accessor with sample values,
// and args holds the same values as the text expected in the message, in placeholder order.
struct AccessorCase {
    const char* key;
    std::function<QString(const L&)> read;
    QStringList args;
};

// Sample arguments by position: texts "a", "b", "c", integers 7, 8, 9.
QString sampleText(int position) {
    // Position 0 gives "a", 1 gives "b" and 2 gives "c". Different values per position make
    // swapped arguments visible.
    return QString(QChar(u'a' + position));
}
// value() is what the accessor receives and text() what the message should show for it. For text
// parameters the two are the same.
template <typename T> struct Sample {
    static QString value(int position) { return sampleText(position); }
    static QString text(int position) { return sampleText(position); }
};
// Integers need a separate text form: position 1 passes the number 8 and expects "8", without
// digit grouping.
template <> struct Sample<qint64> {
    static qint64 value(int position) { return 7 + position; }
    static QString text(int position) { return QString::number(7 + position); }
};
// Strips const and references from the parameter type, so that const qint64& would still select
// the integer samples.
template <typename T> using SampleOf = Sample<std::remove_cvref_t<T>>;

// The accessors come from the same list as the class, so none can be left out.
const std::vector<AccessorCase> kAccessors = {
#define TALVANO_TEXT(name) {#name, [](const L& l) { return l.name(); }, {}},
#define TALVANO_MESSAGE1(name, T1, a1)                                                                       \
    {#name, [](const L& l) { return l.name(SampleOf<T1>::value(0)); }, {SampleOf<T1>::text(0)}},
#define TALVANO_MESSAGE2(name, T1, a1, T2, a2)                                                               \
    {#name,                                                                                                  \
     [](const L& l) { return l.name(SampleOf<T1>::value(0), SampleOf<T2>::value(1)); },                      \
     {SampleOf<T1>::text(0), SampleOf<T2>::text(1)}},
#define TALVANO_MESSAGE3(name, T1, a1, T2, a2, T3, a3)                                                       \
    {#name,                                                                                                  \
     [](const L& l) {                                                                                        \
         return l.name(SampleOf<T1>::value(0), SampleOf<T2>::value(1), SampleOf<T3>::value(2));              \
     },                                                                                                      \
     {SampleOf<T1>::text(0), SampleOf<T2>::text(1), SampleOf<T3>::text(2)}},
#include "talvano/l10n/localization_keys.def"
};

class AccessorsTest : public ::testing::TestWithParam<const char*> {};

// The expected text is built from the raw catalogue message and the sample arguments, bypassing
// the accessor. An accessor tied to another key or passing its arguments in the wrong order then
// differs from it.
TEST_P(AccessorsTest, EveryAccessorReadsItsOwnKey) {
    const QString locale = QString::fromLatin1(GetParam());
    const auto catalogue = MessageLookup::builtIn(locale);
    ASSERT_TRUE(catalogue);
    L l10n;
    l10n.load(AppLocale{locale, {}, {}});
    for (const AccessorCase& c : kAccessors) {
        const auto* message = catalogue->find(QString::fromLatin1(c.key));
        // The pointer is dereferenced next, so a missing key has to end the test here.
        ASSERT_NE(message, nullptr) << c.key << " missing in " << GetParam();
        // The comparison below needs one single text, whereas a plural message has a form per
        // category.
        ASSERT_FALSE(message->isPlural()) << c.key;
        const QString text = c.read(l10n);
        EXPECT_FALSE(text.isEmpty()) << c.key;
        EXPECT_EQ(text, MessageCatalogue::substitute(message->text, c.args)) << c.key << " in " << GetParam();
        // A brace left over means a placeholder without a matching argument. It also means that a
        // message read here cannot contain a literal opening brace.
        EXPECT_FALSE(text.contains(u'{')) << c.key << ": placeholder left in " << text.toStdString();
        for (const QString& arg : c.args) {
            // The equality above cannot notice a translation that drops a placeholder, because
            // both sides use the same pattern. Looking for the argument itself does.
            EXPECT_TRUE(text.contains(arg)) << c.key << " lacks argument " << arg.toStdString();
        }
    }
}

// The parameter is both the catalogue name and the language loaded, so a failure message tells
// which translation is at fault.
INSTANTIATE_TEST_SUITE_P(BothLanguages, AccessorsTest, ::testing::Values("en", "ru"));

} // namespace
