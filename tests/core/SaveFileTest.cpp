// The save file's text: the exact layout written, and the tolerant reading of other layouts.
#include <gtest/gtest.h>

#include "core/SaveData.h"

namespace camp {
namespace {

// The whole string is compared, so element order, two-space indentation, the line ends and the
// number format are all fixed at once. Fields not set below show the defaults of a record made by
// code, such as 20 for totalHealth.
TEST(SaveFile, WritesTheExactDocument) {
    SaveData d;
    d.saveName = "player";
    // Both blocks are optional and start empty, so each must be given a value before a field is
    // reached through the arrow.
    d.playerSaveData = PlayerSaveData{};
    d.playerSaveData->isSoundOn = true;
    d.playerSaveData->currency = 12.5f;
    d.playerUpgradesData = PlayerUpgradesData{};
    // The nearest float to 1e15 is really 999999986991104. The expected 1E+15 shows that the
    // writer uses short digits that still name the same float, with a capital E and a signed
    // exponent.
    d.playerUpgradesData->totalHealthPrice = 1e15f;
    // One whole and one fractional price show that 150 gets no decimal point while 0.5 keeps its
    // leading zero. Two entries also fix the order of the list.
    d.playerUpgradesData->unlockableFencesSaveData =
        std::vector<UnlockableFencesSaveData>{{0, 150, false}, {1, 0.5f, true}};
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<SaveData xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">\n"
        "  <saveName>player</saveName>\n"
        "  <playerSaveData>\n"
        "    <isStartingTutorialFinished>false</isStartingTutorialFinished>\n"
        "    <objectiveNumber>0</objectiveNumber>\n"
        "    <objectiveMaxNumber>0</objectiveMaxNumber>\n"
        "    <isSoundOn>true</isSoundOn>\n"
        "    <isHapticOn>false</isHapticOn>\n"
        "    <currency>12.5</currency>\n"
        "  </playerSaveData>\n"
        "  <playerUpgradesData>\n"
        "    <totalHealth>20</totalHealth>\n"
        "    <totalHealthLevel>1</totalHealthLevel>\n"
        "    <totalHealthPrice>1E+15</totalHealthPrice>\n"
        "    <pistolId>0</pistolId>\n"
        "    <pistolLevel>1</pistolLevel>\n"
        "    <pistolPrice>2000</pistolPrice>\n"
        "    <pistolMagazineLevel>1</pistolMagazineLevel>\n"
        "    <pistolMagazine>8</pistolMagazine>\n"
        "    <pistolMagazinePrice>150</pistolMagazinePrice>\n"
        "    <rifleId>0</rifleId>\n"
        "    <rifleLevel>0</rifleLevel>\n"
        "    <riflePrice>2000</riflePrice>\n"
        "    <rifleMagazineLevel>1</rifleMagazineLevel>\n"
        "    <rifleMagazine>8</rifleMagazine>\n"
        "    <rifleMagazinePrice>150</rifleMagazinePrice>\n"
        "    <isDroneUnlocked>false</isDroneUnlocked>\n"
        "    <droneLevel>0</droneLevel>\n"
        "    <droneLevelDamage>5</droneLevelDamage>\n"
        "    <droneLevelRange>25</droneLevelRange>\n"
        "    <droneLevelPrice>150</droneLevelPrice>\n"
        "    <droneMagazineLevel>16</droneMagazineLevel>\n"
        "    <droneMagazine>16</droneMagazine>\n"
        "    <droneMagazinePrice>150</droneMagazinePrice>\n"
        "    <unlockableFencesSaveData>\n"
        "      <UnlockableFencesSaveData>\n"
        "        <fenceId>0</fenceId>\n"
        "        <fencePrice>150</fencePrice>\n"
        "        <isFenceUnlocked>false</isFenceUnlocked>\n"
        "      </UnlockableFencesSaveData>\n"
        "      <UnlockableFencesSaveData>\n"
        "        <fenceId>1</fenceId>\n"
        "        <fencePrice>0.5</fencePrice>\n"
        "        <isFenceUnlocked>true</isFenceUnlocked>\n"
        "      </UnlockableFencesSaveData>\n"
        "    </unlockableFencesSaveData>\n"
        "  </playerUpgradesData>\n"
        "</SaveData>\n";
    EXPECT_EQ(savefile::Write(d), expected);
}

TEST(SaveFile, NullsAreLeftOutAndAnEmptyListIsAnEmptyElement) {
    SaveData d;
    // Only this block is filled, so saveName and playerSaveData stay null for the checks below.
    d.playerUpgradesData = PlayerUpgradesData{};
    d.playerUpgradesData->unlockableFencesSaveData = std::vector<UnlockableFencesSaveData>{};
    std::string text = savefile::Write(d);
    // The pattern stops before the closing bracket, so it would also catch a self-closing element
    // or one with attributes.
    EXPECT_EQ(text.find("<saveName"), std::string::npos);
    EXPECT_EQ(text.find("<playerSaveData"), std::string::npos);
    EXPECT_NE(text.find("    <unlockableFencesSaveData />\n"), std::string::npos);

    // An absent list differs from an empty one: after the reset not even the self-closing element
    // may appear.
    d.playerUpgradesData->unlockableFencesSaveData.reset();
    EXPECT_EQ(savefile::Write(d).find("unlockableFencesSaveData"), std::string::npos);
}

TEST(SaveFile, RoundTripsEveryValue) {
    SaveData d;
    // The ampersand and angle brackets are markup in XML, so this name survives only if writing
    // escapes them and reading turns them back.
    d.saveName = "a & <b>";
    // The two objective numbers differ, as do the two switches, so a swap of neighbours of the
    // same type can't go unnoticed.
    d.playerSaveData = PlayerSaveData{true, 3, 7, true, false, 12.5f};
    d.playerUpgradesData = PlayerUpgradesData{};
    // A third has no finite decimal form, so the text must carry enough digits to lead back to the
    // same float. The comparison below is exact, with no tolerance.
    d.playerUpgradesData->pistolPrice = 1.0f / 3.0f;
    d.playerUpgradesData->droneLevelRange = 2.5e-7f;
    // This lies just under the largest float, about 3.4e38, so it must load as an ordinary number
    // and not be skipped as infinite.
    d.playerUpgradesData->droneLevelDamage = 3e38f;
    d.playerUpgradesData->unlockableFencesSaveData =
        std::vector<UnlockableFencesSaveData>{{0, 149.75f, true}};
    auto r = savefile::Read(savefile::Write(d));
    // Stops the test here on failure, because the lines below dereference the data.
    ASSERT_TRUE(r.data) << r.error;
    EXPECT_EQ(r.data->saveName, d.saveName);
    EXPECT_EQ(r.data->playerSaveData->objectiveMaxNumber, 7);
    EXPECT_EQ(r.data->playerSaveData->currency, 12.5f);
    EXPECT_EQ(r.data->playerUpgradesData->pistolPrice, 1.0f / 3.0f);
    EXPECT_EQ(r.data->playerUpgradesData->droneLevelRange, 2.5e-7f);
    EXPECT_EQ(r.data->playerUpgradesData->droneLevelDamage, 3e38f);
    EXPECT_TRUE(r.skipped.empty());
    ASSERT_TRUE(r.data->playerUpgradesData->unlockableFencesSaveData);
    EXPECT_EQ(r.data->playerUpgradesData->unlockableFencesSaveData->at(0).fencePrice, 149.75f);
    EXPECT_TRUE(r.data->playerUpgradesData->unlockableFencesSaveData->at(0).isFenceUnlocked);
}

TEST(SaveFile, ReadsOtherLayoutsTolerantly) {
    // A byte-order mark, another order, unknown elements, missing elements, 1 and 0 for booleans.
    const std::string text =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<SaveData><future>x</future>"
        "<playerUpgradesData><pistolLevel>3</pistolLevel><isDroneUnlocked>1</isDroneUnlocked>"
        "<totalHealth>40</totalHealth><unknown><deep/></unknown></playerUpgradesData>"
        "<playerSaveData><currency>  7 "
        "</currency><isSoundOn>0</isSoundOn><isHapticOn>true</isHapticOn></playerSaveData>"
        "<saveName>player</saveName></SaveData>";
    auto r = savefile::Read(text);
    ASSERT_TRUE(r.data) << r.error;
    const PlayerUpgradesData& u = *r.data->playerUpgradesData;
    EXPECT_EQ(u.pistolLevel, 3);
    EXPECT_EQ(u.totalHealth, 40);
    // The default is false, so true proves that the 1 was really read.
    EXPECT_TRUE(u.isDroneUnlocked);
    EXPECT_EQ(u.droneMagazineLevel, 16);  // missing: the record's default
    EXPECT_EQ(u.totalHealthPrice, 0);
    // A missing list element leaves the optional empty and doesn't create a list with no entries.
    EXPECT_FALSE(u.unlockableFencesSaveData.has_value());
    // The element's text has spaces on both sides of the 7, which must not make it unfit as a
    // number.
    EXPECT_EQ(r.data->playerSaveData->currency, 7);
    EXPECT_FALSE(r.data->playerSaveData->isSoundOn);
    EXPECT_TRUE(r.data->playerSaveData->isHapticOn);
    EXPECT_EQ(r.data->saveName, "player");
}

TEST(SaveFile, ADocumentWithoutPlayerSaveDataLoadsWithoutOne) {
    // An empty playerUpgradesData is enough to make a document usable; without that element the
    // reading fails, as the cases of the next test show.
    auto r = savefile::Read("<SaveData><playerUpgradesData/></SaveData>");
    ASSERT_TRUE(r.data) << r.error;
    EXPECT_FALSE(r.data->playerSaveData.has_value());
}

TEST(SaveFile, UnusableDocumentsSayWhy) {
    struct Case {
        const char* text;
        // A piece of the error text, searched for anywhere in the message, so the wording around
        // it may change.
        const char* why;
    };
    const Case cases[] = {
        {"", "not a readable XML document"},
        {"<SaveData><playerUpgradesData>", "not a readable XML document"},
        {"<Other><playerUpgradesData/></Other>", "not <SaveData>"},
        {"<SaveData><playerSaveData/></SaveData>", "no playerUpgradesData"},
    };
    for (const Case& c : cases) {
        auto r = savefile::Read(c.text);
        EXPECT_FALSE(r.data) << c.text;
        EXPECT_NE(r.error.find(c.why), std::string::npos) << c.text << " -> " << r.error;
    }
}

TEST(SaveFile, ValuesThatDoNotFitTheirFieldKeepTheDefaultAndAreNamed) {
    // 2147483648 is one more than a 32-bit int holds, and 1e39 is beyond the largest float. The
    // good pistolLevel and objectiveNumber stand among the bad values to show that one bad field
    // doesn't stop the others.
    const std::string text =
        "<SaveData><playerUpgradesData><totalHealth>many</totalHealth><pistolLevel>3</pistolLevel>"
        "<rifleMagazine>2147483648</rifleMagazine><isDroneUnlocked>yes</isDroneUnlocked>"
        "<droneLevelPrice>NaN</droneLevelPrice><droneLevelRange>1e39</droneLevelRange>"
        "</playerUpgradesData><playerSaveData><currency>INF</currency><objectiveNumber>2</objectiveNumber>"
        "</playerSaveData></SaveData>";
    auto r = savefile::Read(text);
    ASSERT_TRUE(r.data) << r.error;
    // A record made by code serves as the reference, so these checks follow the defaults if those
    // change.
    const PlayerUpgradesData fresh;
    const PlayerUpgradesData& u = *r.data->playerUpgradesData;
    EXPECT_EQ(u.totalHealth, fresh.totalHealth);
    EXPECT_EQ(u.rifleMagazine, fresh.rifleMagazine);
    EXPECT_EQ(u.isDroneUnlocked, fresh.isDroneUnlocked);
    EXPECT_EQ(u.droneLevelPrice, fresh.droneLevelPrice);
    EXPECT_EQ(r.data->playerSaveData->currency, 0);
    // What fits loads; a range too large for a float reads as infinity, as a schema reader has it, and no
    // drone reaches an infinite range.
    EXPECT_EQ(u.pistolLevel, 3);
    EXPECT_EQ(r.data->playerSaveData->objectiveNumber, 2);
    EXPECT_EQ(u.droneLevelRange, fresh.droneLevelRange);
    // The names are in the order of the document's text, not of the written layout:
    // droneLevelPrice comes before droneLevelRange, and currency is last because its block is.
    const std::vector<std::string> named = {
        "playerUpgradesData.totalHealth",     "playerUpgradesData.rifleMagazine",
        "playerUpgradesData.isDroneUnlocked", "playerUpgradesData.droneLevelPrice",
        "playerUpgradesData.droneLevelRange", "playerSaveData.currency"};
    // Equal sizes keep the index below in bounds and also prove that no field that fits was named.
    ASSERT_EQ(r.skipped.size(), named.size());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The colon ends the name, so an entry for totalHealthPrice can't pass as totalHealth.
    for (std::size_t i = 0; i < named.size(); ++i)
        EXPECT_EQ(r.skipped[i].rfind(named[i] + ":", 0), 0u) << r.skipped[i];
}

}  // namespace
}  // namespace camp
