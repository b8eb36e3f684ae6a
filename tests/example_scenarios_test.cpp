// The example airliner panel flown through its four scenarios with the panel
// program, as a panel builder would run them: each run must tell its story in
// its dumps (APU start, take-off memo, cruise level-off, ILS approach) and
// leave its final picture and its animation in out/ of the working folder.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Every scenario file, and the one panel.cfg that all four tests fly, are read from this folder.
const fs::path kAirliner = fs::path(EXAMPLES_DIR) / "airliner";

class ExampleScenario : public testing::Test {
 protected:
  // dir_ stays empty until run() sets it. Removal errors go into ec, so a file that cannot be
  // removed does not throw from teardown.
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }

  // Runs examples/airliner/<name>.json on the example panel, in a fresh
  // working folder so that its out/ lands there.
  void run(const std::string& name) {
    name_ = name;
    // Each scenario gets one folder per process id, wiped first so that dumps from an earlier run
    // never mix in.
    dir_ = fs::temp_directory_path() / ("airliner_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // stdout goes to dumps.jsonl, which is read back as one JSON dump per line. stderr goes to
    // errors.txt, whose text becomes the failure message.
    const std::string cmd = "cd '" + dir_.string() + "' && '" PANEL_EXECUTABLE "' run '" +
                            (kAirliner / (name + ".json")).string() + "' --panel-cfg '" +
                            (kAirliner / "panel.cfg").string() + "' --modules '" GAUGE_MODULES_DIR
                            "' >dumps.jsonl 2>errors.txt";
    const int status = std::system(cmd.c_str());
    std::ifstream err(dir_ / "errors.txt");
    const std::string errors((std::istreambuf_iterator<char>(err)), {});
    // ASSERT only leaves this helper, which is why every test wraps run() in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << errors;
    std::ifstream in(dir_ / "dumps.jsonl");
    for (std::string line; std::getline(in, line);) dumps_.push_back(json::parse(line));
    ASSERT_FALSE(dumps_.empty());
  }

  // The dump whose label begins with `start`.
  const json& dump(const std::string& start) const {
    // Dumps are searched in the order they were printed, so the first label with this prefix wins
    // and a later dump with the same prefix is never reached.
    for (const json& d : dumps_)
      if (d["dump"].get<std::string>().starts_with(start)) return d;
    ADD_FAILURE() << name_ << ": no dump labelled '" << start << "…'";
    // A missing dump is only a non-fatal failure, so the test keeps going on an empty dump.
    // element() then gives its hidden fallback and named() gives -1.
    static const json none = json::parse(R"({"gauges": {}, "named": {}})");
    return none;
  }

  static const json& element(const json& d, const std::string& gauge, std::size_t index) {
    // This is returned for a missing gauge or an index past its chain. It is hidden, and its value
    // is a string, so number() turns it into NaN and any equality check on it fails.
    static const json none = json::parse(R"({"hidden": true, "value": "nan", "text": ""})");
    if (!d["gauges"].contains(gauge) || index >= d["gauges"][gauge]["elements"].size()) return none;
    return d["gauges"][gauge]["elements"][index];
  }

  // A visible string of the gauge reads `label`: the whole text, or the label
  // of the label idiom (the label, then the wide numeric field).
  static bool shown(const json& d, const std::string& gauge, const std::string& label) {
    if (!d["gauges"].contains(gauge)) return false;
    for (const json& e : d["gauges"][gauge]["elements"]) {
      if (e["kind"] != "string" || e["hidden"].get<bool>()) continue;
      const std::string text = e["text"];
      // Two spaces separate a label from its numeric field. So "ALT" matches "ALT" and "ALT
      // 12000" but not "ALT*" or "ALT CRZ", which is what lets the tests tell those modes apart.
      if (text == label || text.starts_with(label + "  ")) return true;
    }
    return false;
  }

  static double number(const json& d, const std::string& gauge, std::size_t index, const char* field = "value") {
    const json& v = element(d, gauge, index)[field];
    // Anything that is not a JSON number, including the fallback's "nan" string, reads as NaN,
    // which compares unequal to every value.
    return v.is_number() ? v.get<double>() : std::nan("");
  }

  static double text_number(const json& d, const std::string& gauge, std::size_t index) {
    // atof reads the leading number of the text, so "35000" gives 35000 and text that starts with
    // no number gives 0.
    return std::atof(element(d, gauge, index)["text"].get<std::string>().c_str());
  }

  static int named(const json& d, const std::string& name) {
    // -1 marks a name absent from the dump, apart from any 0 or 1 it could hold.
    return d["named"].contains(name) ? d["named"][name].get<int>() : -1;
  }

  static bool is_png(const fs::path& file, bool animated) {
    std::ifstream in(file, std::ios::binary);
    std::string head(256, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // The buffer is trimmed to the bytes actually read, so a short file is not compared against
    // zero padding.
    head.resize(static_cast<std::size_t>(in.gcount()));
    if (!head.starts_with("\x89PNG\r\n\x1a\n")) return false;
    // Only the first 256 bytes are searched for the acTL chunk name that an animated PNG carries.
    return !animated || head.find("acTL") != std::string::npos;
  }

  // The ILS approach records its animation without frame files.
  void expect_pictures(bool frame_files = true) const {
    // Pictures are expected under out/<scenario name>/ inside the working folder, because run()
    // starts the program there.
    const fs::path out = dir_ / "out" / name_;
    EXPECT_TRUE(is_png(out / "final.png", false)) << out / "final.png";
    if (frame_files)
      EXPECT_TRUE(is_png(out / "frames" / "frame_00000.png", false));
    else
      EXPECT_FALSE(fs::exists(out / "frames" / "frame_00000.png"));
    EXPECT_TRUE(is_png(out / "frames" / "animation.png", true)) << "no animated PNG in " << out / "frames";
  }

  // name_ and dir_ are set by run(). name_ labels failure messages and picks the out/ subfolder.
  std::string name_;
  fs::path dir_;
  std::vector<json> dumps_;
};

// Chain indices used below (root = 0).
constexpr std::size_t kButtonLegend = 1;           // Fallowtine, Dunmarel: OFF / START / AVAIL
constexpr std::size_t kStandbyFlag = 9;            // Orlenbay: ATT warning flag
constexpr std::size_t kPfdHeadingScale = 2;        // Halvenor moving image, x = heading
constexpr std::size_t kPfdSphere = 1;              // Halvenor sprite, y = pitch
constexpr std::size_t kPfdSpeedTape = 4;           // Halvenor moving image, y = airspeed
constexpr std::size_t kPfdAltitude = 12;           // Halvenor altitude readout
// At 300 ft the ILS test wants the white decision-height element shown. At 60 ft it wants the
// amber one shown and the white one hidden.
constexpr std::size_t kPfdDhAmber = 23, kPfdDhWhite = 24;
constexpr std::size_t kNdGlideSlopeScale = 8, kNdGlideSlopePointer = 9;  // Kestrovel
constexpr std::size_t kN1Engine1 = 2, kEgtEngine1 = 10, kFuelFlowEngine1 = 21;  // Norbeleth readouts
constexpr std::size_t kMemoConf3Green = 9, kMemoGearGreen = 16, kMemoArmGreen = 18, kMemoSignsOnLanding = 22;
constexpr std::size_t kAltAlertLight = 1;          // Brimlow

TEST_F(ExampleScenario, ColdAndDarkStartsTheApuAndSwitchesTheSignsOn) {
  ASSERT_NO_FATAL_FAILURE(run("cold_and_dark"));

  // Before any press, both legends read OFF, and with no power the standby's ATT flag is not
  // hidden.
  const json& dark = dump("cold and dark");
  EXPECT_EQ(number(dark, "Fallowtine", kButtonLegend), 0);
  EXPECT_EQ(number(dark, "Dunmarel", kButtonLegend), 0);
  EXPECT_FALSE(element(dark, "Orlenbay", kStandbyFlag)["hidden"].get<bool>()) << "no power: ATT flag";
  EXPECT_EQ(named(dark, "seats"), 0);
  EXPECT_TRUE(shown(dark, "Jessamund", "OFF"));
  EXPECT_TRUE(shown(dark, "Jessamund", "TEST"));

  const json& starting = dump("APU master ON");
  EXPECT_EQ(number(starting, "Fallowtine", kButtonLegend), 1);
  EXPECT_EQ(number(starting, "Dunmarel", kButtonLegend), 1) << "START while the counter runs";

  const json& available = dump("counter past");
  EXPECT_EQ(number(available, "Dunmarel", kButtonLegend), 2) << "AVAIL 90 counter steps after the press";

  // Both later dumps must agree on everything below. SCOPED_TRACE adds the label to any failure
  // inside the loop.
  for (const char* label : {"APU power on", "cockpit set up"}) {
    SCOPED_TRACE(label);
    const json& d = dump(label);
    EXPECT_EQ(number(d, "Dunmarel", kButtonLegend), 2);
    EXPECT_EQ(named(d, "seats"), 1);
    EXPECT_EQ(named(d, "smok"), 1);
    EXPECT_EQ(named(d, "signsconf"), 1);
    EXPECT_TRUE(shown(d, "Jessamund", "ON"));
    EXPECT_FALSE(shown(d, "Jessamund", "OFF"));
    EXPECT_TRUE(element(d, "Orlenbay", kStandbyFlag)["hidden"].get<bool>());
  }
  expect_pictures();
}

TEST_F(ExampleScenario, TakeOffTurnsTheMemoGreenThenThrustRotationAndClimb) {
  ASSERT_NO_FATAL_FAILURE(run("takeoff"));

  const json& lined_up = dump("lined up");
  EXPECT_TRUE(shown(lined_up, "Jessamund", "TEST"));
  EXPECT_FALSE(shown(lined_up, "Jessamund", "NORM"));
  // The speed tape's y offset follows airspeed, so it reads 0 here and 150 in the "150 kt" dump.
  EXPECT_EQ(number(lined_up, "Halvenor", kPfdSpeedTape, "y"), 0);

  const json& ready = dump("signs on, autobrake MAX");
  EXPECT_TRUE(shown(ready, "Jessamund", "NORM"));
  EXPECT_FALSE(shown(ready, "Jessamund", "TEST"));
  for (const char* conf : {"autbrconf", "signsconf", "flapconf", "spoilconf"}) EXPECT_EQ(named(ready, conf), 1) << conf;

  const json& thrust = dump("brake released");
  // These compare two dumps of engine 1: N1 goes from under 25 to over 90, EGT rises by more than
  // 200, and fuel flow more than triples.
  EXPECT_LT(text_number(lined_up, "Norbeleth", kN1Engine1), 25);
  EXPECT_GT(text_number(thrust, "Norbeleth", kN1Engine1), 90);
  EXPECT_GT(text_number(thrust, "Norbeleth", kEgtEngine1), text_number(lined_up, "Norbeleth", kEgtEngine1) + 200);
  EXPECT_GT(text_number(thrust, "Norbeleth", kFuelFlowEngine1),
            text_number(lined_up, "Norbeleth", kFuelFlowEngine1) * 3);

  EXPECT_EQ(number(dump("150 kt"), "Halvenor", kPfdSpeedTape, "y"), 150);

  const json& airborne = dump("airborne");
  EXPECT_LT(number(airborne, "Halvenor", kPfdSphere, "y"), -10) << "nose up is negative pitch";
  EXPECT_GT(text_number(airborne, "Halvenor", kPfdAltitude), 1000);

  const json& climbing = dump("climbing through 3000 ft");
  // All five modes must be visible on the PFD by the time the aircraft is climbing through 3000
  // ft.
  for (const char* mode : {"AP1", "SPEED", "HDG", "ALT", "A/THR"}) EXPECT_TRUE(shown(climbing, "Halvenor", mode)) << mode;
  EXPECT_GT(text_number(climbing, "Halvenor", kPfdAltitude), 3000);
  EXPECT_EQ(number(climbing, "Halvenor", kPfdHeadingScale, "x"), 300);
  expect_pictures();
}

TEST_F(ExampleScenario, ClimbLevelsOffAtCruiseWithAltCrz) {
  ASSERT_NO_FATAL_FAILURE(run("climb_to_cruise"));

  const json& climbing = dump("climbing through FL100");
  EXPECT_TRUE(shown(climbing, "Halvenor", "ALT"));
  EXPECT_TRUE(shown(climbing, "Halvenor", "SPEED"));
  // The two-space rule in shown() keeps "ALT CRZ" from counting as "ALT" and the reverse.
  EXPECT_FALSE(shown(climbing, "Halvenor", "ALT CRZ"));

  const json& capture = dump("FL341");
  EXPECT_TRUE(shown(capture, "Halvenor", "ALT*"));
  EXPECT_TRUE(shown(capture, "Halvenor", "MACH"));
  EXPECT_FALSE(shown(capture, "Halvenor", "ALT"));
  // The altitude alert light is 1 while the level is being captured and 0 once level at cruise.
  EXPECT_EQ(number(capture, "Brimlow", kAltAlertLight), 1);

  const json& cruise = dump("level at FL350");
  EXPECT_TRUE(shown(cruise, "Halvenor", "ALT CRZ"));
  EXPECT_FALSE(shown(cruise, "Halvenor", "ALT"));
  EXPECT_FALSE(shown(cruise, "Halvenor", "ALT*"));
  EXPECT_TRUE(shown(cruise, "Halvenor", "MACH"));
  EXPECT_TRUE(shown(cruise, "Marrowick", "0.78"));
  EXPECT_EQ(text_number(cruise, "Halvenor", kPfdAltitude), 35000);
  EXPECT_EQ(number(cruise, "Brimlow", kAltAlertLight), 0);
  // The heading scale must have moved between the climb dump and the cruise dump.
  EXPECT_NE(number(climbing, "Halvenor", kPfdHeadingScale, "x"), number(cruise, "Halvenor", kPfdHeadingScale, "x"));
  expect_pictures();
}

TEST_F(ExampleScenario, IlsApproachCapturesLocalizerAndGlideSlopeThenLand) {
  ASSERT_NO_FATAL_FAILURE(run("ils_approach"));

  const json& selected = dump("ILS button on");
  EXPECT_EQ(named(selected, "ilsbtn"), 1);
  EXPECT_TRUE(shown(selected, "Kestrovel", "ILS"));
  EXPECT_TRUE(shown(selected, "Kestrovel", "110.95"));
  // Selecting ILS makes the navigation display's glide slope scale and pointer visible.
  EXPECT_FALSE(element(selected, "Kestrovel", kNdGlideSlopeScale)["hidden"].get<bool>());
  EXPECT_FALSE(element(selected, "Kestrovel", kNdGlideSlopePointer)["hidden"].get<bool>());

  EXPECT_TRUE(shown(selected, "Halvenor", "HDG")) << "intercepting on heading";
  const json& localizer = dump("APR pushed");
  EXPECT_TRUE(shown(localizer, "Halvenor", "LOC"));
  EXPECT_FALSE(shown(localizer, "Halvenor", "HDG")) << "the captured localizer replaced heading mode";
  EXPECT_TRUE(shown(localizer, "Halvenor", "G/S*"));
  EXPECT_FALSE(shown(localizer, "Halvenor", "G/S"));

  const json& glide_slope = dump("glide slope captured");
  EXPECT_TRUE(shown(glide_slope, "Halvenor", "LOC"));
  EXPECT_TRUE(shown(glide_slope, "Halvenor", "G/S"));
  // The four memo elements are found by chain index, and each must be visible once the glide slope
  // is captured.
  for (std::size_t green : {kMemoGearGreen, kMemoArmGreen, kMemoConf3Green, kMemoSignsOnLanding})
    EXPECT_FALSE(element(glide_slope, "Jessamund", green)["hidden"].get<bool>()) << "memo element " << green;

  const json& land = dump("300 ft radio altitude");
  for (const char* mode : {"LAND", "LOC", "CAT3", "DUAL"}) EXPECT_TRUE(shown(land, "Halvenor", mode)) << mode;
  EXPECT_FALSE(shown(land, "Halvenor", "G/S"));
  EXPECT_FALSE(shown(land, "Halvenor", "G/S*"));
  EXPECT_FALSE(element(land, "Halvenor", kPfdDhWhite)["hidden"].get<bool>());

  const json& flare = dump("60 ft radio altitude");
  EXPECT_TRUE(shown(flare, "Halvenor", "LAND"));
  // CAT3 is shown at 300 ft and gone by 60 ft, while LAND stays.
  EXPECT_FALSE(shown(flare, "Halvenor", "CAT3"));
  EXPECT_FALSE(element(flare, "Halvenor", kPfdDhAmber)["hidden"].get<bool>()) << "below the decision height";
  EXPECT_TRUE(element(flare, "Halvenor", kPfdDhWhite)["hidden"].get<bool>());
  // This scenario must leave no frame_00000.png but still an animated PNG.
  expect_pictures(/*frame_files=*/false);
}

}  // namespace
