/*
 * Checks that the names found on a card lead to one camera family, that families convert to their
 * texts and back, and that a media file's name is the last part of its path.
 */
#include "DITKit/Models/CameraFormat.h"
#include "DITKit/Models/MediaFile.h"

#include <gtest/gtest.h>

using namespace DITKit;

TEST(CameraFormat, DetectsTheFamilyByTheFirstRuleThatHolds) {
    struct Case {
        std::vector<std::string> names;
        CameraFormat expected;
    };
    // Letter case does not matter, and the rules have an order: a name ending in RDC wins over
    // DCIM with MISC, which alone would mean Canon, and over the ARRI folder. PRIVATE or DCIM on
    // its own decides nothing.
    const Case cases[]{
        {{}, CameraFormat::generic},
        {{"A001_C001.RDC"}, CameraFormat::red},
        {{"a001_c001.rdc", "DCIM", "MISC"}, CameraFormat::red},
        {{"rdc"}, CameraFormat::red},
        {{"AVID_MediaFiles"}, CameraFormat::arri},
        {{"A001C001.ari"}, CameraFormat::arri},
        {{"PRIVATE", "AVF_INFO"}, CameraFormat::sony},
        {{"PRIVATE"}, CameraFormat::generic},
        {{"XDROOT"}, CameraFormat::sony},
        {{"Clip", "Sub"}, CameraFormat::sony},
        {{"DCIM", "CLIPS001"}, CameraFormat::blackmagic},
        {{"CONTENTS", "AVCHD"}, CameraFormat::panasonic},
        {{"DCIM", "MISC"}, CameraFormat::canon},
        {{"DCIM"}, CameraFormat::generic},
        {{".DS_Store", "clip.mov"}, CameraFormat::generic},
        {{"A001.RDC", "AVID_MEDIAFILES"}, CameraFormat::red},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& name : c.names) {
            joined += name + " ";
        }
        EXPECT_EQ(detectCameraFormat(c.names), c.expected) << joined;
    }
}

TEST(CameraFormat, DisplayNamesAreTheRawTexts) {
    const char* names[]{"RED", "ARRI", "Sony", "Blackmagic", "Canon", "Panasonic", "Generic"};
    // The loop follows allCases, so the table needs one name for each family, in the same order.
    for (std::size_t i = 0; i < allCases<CameraFormat>.size(); ++i) {
        EXPECT_EQ(rawValue(allCases<CameraFormat>[i]), names[i]);
        EXPECT_EQ(fromRawValue<CameraFormat>(names[i]), allCases<CameraFormat>[i]);
    }
    // Unlike the detection, this lookup minds letter case.
    EXPECT_EQ(fromRawValue<CameraFormat>("sony"), std::nullopt);
}

TEST(MediaFile, FilenameIsTheLastComponent) {
    EXPECT_EQ((MediaFile{"A/B/clip.mov", 1, std::nullopt}).filename(), "clip.mov");
    EXPECT_EQ((MediaFile{"clip.mov", 1, std::nullopt}).filename(), "clip.mov");
}
