/*
 * Checks which text DropdownController shows after values and a default are set, and how its
 * square's colour follows the selection_color, hovered and disabled properties.
 */
#include <gtest/gtest.h>

#include <QVariant>

#include "gui/widgets/dropdown_controller.h"

namespace veltmark {

TEST(DropdownBox, ChoosesTheFirstValueTheDefaultOrNothing) {
    struct Case {
        QStringList values;
        QString default_value;
        QString shown;
    };
    // An empty default shows the first value, a default shows that value, and no values show empty
    // text.
    const Case cases[] = {
        {{"a", "b", "c"}, "", "a"},
        {{"a", "b", "c"}, "b", "b"},
        {{}, "", ""},
    };
    for (const auto& c : cases) {
        DropdownController d;
        d.set_default_value(c.default_value);
        d.set_values(c.values);
        EXPECT_EQ(d.text(), c.shown) << c.values.join(",").toStdString();
    }
}

TEST(DropdownBox, ASelectedEntryBecomesTheTextAndTheSquareTakesTheSelectionColour) {
    DropdownController d;
    d.set_values({"a", "b"});
    d.select("b");
    EXPECT_EQ(d.text(), "b");
    // The plain square is black at alpha 204.
    const QColor square(0, 0, 0, 204);
    const QColor selection(47, 167, 212, 204);
    d.setProperty("selection_color", selection);
    EXPECT_EQ(d.square_color(), square);
    d.setProperty("hovered", true);
    EXPECT_EQ(d.square_color(), selection);
    // Disabled shows the plain square again, even while hovered stays true.
    d.setProperty("disabled", true);
    EXPECT_EQ(d.square_color(), square);
    // Values set again without a default show the first one.
    d.set_values({"x", "y"});
    EXPECT_EQ(d.text(), "x");
}

}  // namespace veltmark
