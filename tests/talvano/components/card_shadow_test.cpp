// The waiting card's shadow lies beside the card in the card's parent: it must follow the card's
// own visibility, also when the card is hidden before the parent was ever shown.
#include "talvano/components/card_shadow.h"
#include "talvano/components/waiting_card.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace talvano;

namespace {

CardShadow* shadowOf(QWidget& parent) {
    return parent.findChild<CardShadow*>();
}

} // namespace

TEST(CardShadowTest, FollowsTheCardsOwnVisibility) {
    struct Case {
        const char* name;
        bool hideBeforeFirstShow;
    };
    for (const Case c :
         {Case{"hidden after the first show", false}, Case{"hidden before the first show", true}}) {
        SCOPED_TRACE(c.name);
        QWidget parent;
        parent.resize(400, 300);
        auto* card = new WaitingCard(QStringLiteral("waiting"), Qt::blue, &parent);
        card->setGeometry(100, 100, 200, 100);
        ASSERT_NE(shadowOf(parent), nullptr);
        if (c.hideBeforeFirstShow) {
            card->hide();
        }
        parent.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
        if (!c.hideBeforeFirstShow) {
            EXPECT_TRUE(shadowOf(parent)->isVisible());
            card->hide();
        }
        EXPECT_FALSE(shadowOf(parent)->isVisible()) << "a shadow without its card draws a white card alone";

        card->show();
        EXPECT_TRUE(shadowOf(parent)->isVisible());
        EXPECT_EQ(shadowOf(parent)->geometry().center(), card->geometry().center());
    }
}
