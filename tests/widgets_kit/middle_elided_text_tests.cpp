#include "presentation/widgets/common/middle_elided_text.h"

#include <QFont>
#include <QFontMetrics>

#include <gtest/gtest.h>

using namespace zv;

// Names of one product differ at their end: a narrow line keeps both ends of the name, and a
// trailing "(path)" while there is room for it.
TEST(MiddleElidedText, ANarrowLineKeepsTheEndsOfTheName) {
    QFont font;
    font.setPixelSize(16);
    const QFontMetrics fm(font);
    const QString title = QStringLiteral("HZA-AR0144-C-52716 (/dev/video10)");
    EXPECT_EQ(middleElidedText(fm, title, fm.horizontalAdvance(title)), title);
    for (int width :
         {fm.horizontalAdvance(title) - 20, fm.horizontalAdvance(QStringLiteral("HZA-AR0144-C-52716")) - 10,
          fm.horizontalAdvance(QStringLiteral("HZA-52716")) + 20}) {
        SCOPED_TRACE(width);
        const QString shown = middleElidedText(fm, title, width);
        EXPECT_LE(fm.horizontalAdvance(shown), width);
        EXPECT_TRUE(shown.startsWith(QStringLiteral("HZA"))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("716"))) << "the differing end: " << shown.toStdString();
    }
    // Room for the path beside a shortened name: the path stays whole.
    const QString keptPath =
        middleElidedText(fm, title, fm.horizontalAdvance(QStringLiteral("HZA-AR0144-C (/dev/video10)")));
    EXPECT_TRUE(keptPath.endsWith(QStringLiteral(" (/dev/video10)"))) << keptPath.toStdString();
    EXPECT_TRUE(keptPath.contains(QChar(0x2026))) << keptPath.toStdString();
}
