/*
 * Checks the wording of an appearance note for different counts and colours, and how a slate
 * counts its fields and joins some of them into a summary.
 */
#include "DITKit/Vision/AppearanceHint.h"
#include "DITKit/Vision/SlateInfo.h"

#include <gtest/gtest.h>

using namespace DITKit;

TEST(VisionRecords, AppearanceNotes) {
    // A face alone is enough for a person, and the colour is ignored when both counts are zero.
    // More than one face puts the face count in the brackets, ahead of the people: 3 people and 2
    // faces give "2 faces", while 3 and 1 give "3 on camera".
    const struct {
        std::int64_t people, faces;
        std::optional<std::string> colour;
        const char* note;
    } cases[]{
        {0, 0, "navy", "no person on camera at this moment"},
        {0, 1, std::nullopt, "person on camera"},
        {1, 0, "dark blue", "person in dark blue"},
        {3, 2, "navy", "person in navy (2 faces on camera)"},
        {3, 1, std::nullopt, "person on camera (3 on camera)"},
        {-1, 4, std::nullopt, "person on camera (4 faces on camera)"},
    };
    for (const auto& c : cases) {
        const AppearanceHint hint{"Alice", "01:00:00:00", c.people, c.faces, c.colour};
        EXPECT_EQ(hint.note(), c.note) << c.people << " " << c.faces;
    }
}

TEST(VisionRecords, SlateFieldCountAndSummary) {
    SlateInfo slate;
    EXPECT_TRUE(slate.isEmpty());
    EXPECT_EQ(slate.summary(), "");

    slate.production = "Ash";
    slate.fps = "25";
    EXPECT_EQ(slate.fieldCount(), 2);
    // Production and fps count as fields but do not appear in the summary.
    EXPECT_EQ(slate.summary(), "");

    slate.scene = "12A";
    // GCC 12 at -O3 warns wrongly (-Wrestrict) on a one-letter literal assigned here.
    slate.take = std::string("3");
    EXPECT_EQ(slate.summary(), "Sc 12A \u00B7 Tk 3");
    slate.roll = "A001";
    slate.director = "Lee";
    slate.date = "";
    EXPECT_EQ(slate.fieldCount(), 7); // a present empty text counts
    EXPECT_EQ(slate.summary(), "Sc 12A \u00B7 Tk 3 \u00B7 Roll A001 \u00B7 Dir Lee");
    slate.rawLines = {"SCENE 12A"};
    // Raw lines are not a field, so adding one leaves the count at seven.
    EXPECT_EQ(slate.fieldCount(), 7);
}
