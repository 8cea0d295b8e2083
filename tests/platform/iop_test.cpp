// The input/output processor stand-in: a reboot and each module load succeed
// only for a file on the disc whose placeholder header names that file, and
// every refusal says which file and why.
#include "platform/iop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lib/placeholders.h"
#include "platform/clock.h"
#include "platform/disc/disc.h"
#include "platform/disc/discimage.h"
#include "platform/sound/sounddriver.h"

namespace {

using platform::Disc;
using platform::Iop;

constexpr const char* kImage = "cdrom0:\\PIKRA\\IOPRP255.IMG;1";
// The order matters: the first test expects load i to return i, and the sound driver to start at
// index 2, MAIN.IRX. Moving an entry means changing those checks and the expected list of names.
const char* const kModulePaths[] = {
    "cdrom0:\\PIKRA\\MODULES\\LIBSD.IRX;1",   "cdrom0:\\PIKRA\\MODULES\\SDRDRV.IRX;1",
    "cdrom0:\\PIKRA\\SOUND\\MAIN.IRX;1",      "cdrom0:\\PIKRA\\MODULES\\SIO2MAN.IRX;1",
    "cdrom0:\\PIKRA\\MODULES\\MTAPMAN.IRX;1", "cdrom0:\\PIKRA\\MODULES\\PADMAN.IRX;1",
    "cdrom0:\\PIKRA\\MODULES\\MCMAN.IRX;1",   "cdrom0:\\PIKRA\\MODULES\\MCSERV.IRX;1",
};

// The name goes into the placeholder's header and is independent of the path the file is later
// added under, which is how the fixture makes a file that stands for another module.
tools::Bytes Module(const char* name) {
  return tools::ModulePlaceholder(name, tools::kModuleKindModule);
}

// The clock, sound driver, processor and disc are process-wide, so they are reset both before and
// after a test; otherwise a loaded module or an inserted disc would carry over into the next one.
class IopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Clock::Reset();
    platform::SoundDriver::Instance().Reset();
    Iop::Reset();
    Disc::Instance().Reset();
    m_image = std::make_unique<platform::MemoryDiscImage>();
    uint32_t lsn = 30;
    Add("\\PIKRA\\IOPRP255.IMG",
        tools::ModulePlaceholder("IOPRP255.IMG", tools::kModuleKindProcessorImage), &lsn);
    for (const char* m : {"LIBSD.IRX", "SDRDRV.IRX", "SIO2MAN.IRX", "MTAPMAN.IRX", "PADMAN.IRX",
                          "MCMAN.IRX", "MCSERV.IRX"}) {
      Add(std::string("\\PIKRA\\MODULES\\") + m, Module(m), &lsn);
    }
    Add("\\PIKRA\\SOUND\\MAIN.IRX", Module("MAIN.IRX"), &lsn);
    // Broken variants, each wrong in one way.
    Add("\\PIKRA\\MODULES\\OTHER.IRX", Module("PADMAN.IRX"), &lsn);
    // A damaged name: its dot a control byte, a high byte after it.
    Add("\\PIKRA\\MODULES\\RAW.IRX", Module("MAIN\x01IRX\xE9"), &lsn);
    Add("\\PIKRA\\MODULES\\IMAGE.IRX",
        tools::ModulePlaceholder("IMAGE.IRX", tools::kModuleKindProcessorImage), &lsn);
    tools::Bytes shortFile = Module("SHORT.IRX");
    shortFile.resize(40);
    Add("\\PIKRA\\MODULES\\SHORT.IRX", shortFile, &lsn);
    tools::Bytes badMagic = Module("MAGIC.IRX");
    badMagic[0] = 'X';
    Add("\\PIKRA\\MODULES\\MAGIC.IRX", badMagic, &lsn);
    tools::Bytes badVersion = Module("VERSION.IRX");
    badVersion[4] = 2;
    Add("\\PIKRA\\MODULES\\VERSION.IRX", badVersion, &lsn);
    // The reverse of IMAGE.IRX: a header of the module kind under an image's name, so a reboot has
    // to check the kind as well as the name.
    Add("\\PIKRA\\BADIMG.IMG", Module("BADIMG.IMG"), &lsn);
    // The disc takes ownership here and m_image is left null, so a test cannot call Add after
    // SetUp.
    Disc::Instance().Insert(std::move(m_image));
  }
  void TearDown() override {
    platform::Clock::Reset();
    platform::SoundDriver::Instance().Reset();
    Iop::Reset();
    Disc::Instance().Reset();
  }
  void Add(const std::string& path, const tools::Bytes& data, uint32_t* lsn) {
    // A failed ASSERT returns from this helper alone: SetUp goes on, with lsn unmoved. On success
    // the file takes whole 2048-byte sectors, 1 for 40 bytes and 2 for 2049, which keeps the files
    // from overlapping.
    ASSERT_TRUE(m_image->AddFile(path, *lsn, data));
    *lsn += static_cast<uint32_t>((data.size() + 2047) / 2048);
  }

  std::unique_ptr<platform::MemoryDiscImage> m_image;
};

TEST_F(IopTest, RebootsThenLoadsTheEightModulesInOrder) {
  EXPECT_EQ(Iop::Sync(), 0);
  EXPECT_EQ(Iop::LoadModule(kModulePaths[0]), Iop::kNotRebooted);
  EXPECT_NE(Iop::LastError().find("not rebooted"), std::string::npos);

  ASSERT_EQ(Iop::Reboot(kImage), 1);
  EXPECT_EQ(Iop::Sync(), 1);
  EXPECT_EQ(Iop::Image(), "IOPRP255.IMG");
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(Iop::LoadModule(kModulePaths[i]), i) << kModulePaths[i];
    // The sound driver starts with its own module, not before.
    EXPECT_EQ(platform::SoundDriver::Instance().IsStarted(), i >= 2) << i;
  }
  const std::vector<std::string> want = {"LIBSD.IRX",   "SDRDRV.IRX", "MAIN.IRX",  "SIO2MAN.IRX",
                                         "MTAPMAN.IRX", "PADMAN.IRX", "MCMAN.IRX", "MCSERV.IRX"};
  EXPECT_EQ(Iop::LoadedModules(), want);
  EXPECT_TRUE(Iop::IsModuleLoaded("MAIN.IRX"));
  // The refusal before the reboot left a message, so this also checks that a later success clears
  // it.
  EXPECT_TRUE(Iop::LastError().empty());

  // The path forms the drive accepts: no prefix, no version.
  EXPECT_GE(Iop::LoadModule("\\PIKRA\\MODULES\\PADMAN.IRX"), 0);

  // A reboot starts the processor afresh: every module is gone, the sound
  // driver with them.
  ASSERT_EQ(Iop::Reboot(kImage), 1);
  EXPECT_TRUE(Iop::LoadedModules().empty());
  EXPECT_FALSE(platform::SoundDriver::Instance().IsStarted());
  EXPECT_FALSE(Iop::IsModuleLoaded("MAIN.IRX"));
}

TEST_F(IopTest, RefusesEveryWrongFileNamingItAndWhy) {
  ASSERT_EQ(Iop::Reboot(kImage), 1);
  struct Case {
    const char* path;
    int result;
    const char* reason;
  };
  // IMAGE.IRX is intact and rightly named but of the wrong kind, so it ends as kNotAModule like
  // the damaged headers. For RAW.IRX the message must show unprintable bytes escaped: the expected
  // \x01 is four characters, not one byte.
  const Case cases[] = {
      {"cdrom0:\\PIKRA\\MODULES\\NONE.IRX;1", Iop::kNoFile, "no such file on the disc"},
      {"cdrom0:\\PIKRA\\MODULES\\OTHER.IRX;1", Iop::kWrongModule,
       "stands for PADMAN.IRX, not OTHER.IRX"},
      {"cdrom0:\\PIKRA\\MODULES\\RAW.IRX;1", Iop::kWrongModule,
       "stands for MAIN\\x01IRX\\xE9, not RAW.IRX"},
      {"cdrom0:\\PIKRA\\MODULES\\IMAGE.IRX;1", Iop::kNotAModule, "not a module"},
      {"cdrom0:\\PIKRA\\MODULES\\SHORT.IRX;1", Iop::kNotAModule, "not a module"},
      {"cdrom0:\\PIKRA\\MODULES\\MAGIC.IRX;1", Iop::kNotAModule, "not a module"},
      {"cdrom0:\\PIKRA\\MODULES\\VERSION.IRX;1", Iop::kNotAModule, "not a module"},
      {"", Iop::kNoFile, "no such file"},
      {nullptr, Iop::kNoFile, "no such file"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Iop::LoadModule(c.path), c.result) << (c.path ? c.path : "null");
    EXPECT_NE(Iop::LastError().find(c.reason), std::string::npos) << Iop::LastError();
    // Null and empty paths are left out: a null pointer cannot be searched for, and an empty
    // string would be found in any message.
    if (c.path != nullptr && c.path[0] != '\0') {
      EXPECT_NE(Iop::LastError().find(c.path), std::string::npos) << Iop::LastError();
    }
  }
  EXPECT_TRUE(Iop::LoadedModules().empty());
}

TEST_F(IopTest, AFailedRebootLeavesNoProcessorToLoadInto) {
  ASSERT_EQ(Iop::Reboot(kImage), 1);
  ASSERT_GE(Iop::LoadModule(kModulePaths[0]), 0);

  // A failed reboot returns 0 and still discards what the earlier one set up: the loaded module is
  // gone, Sync falls back to 0, and the path that loaded above is refused.
  EXPECT_EQ(Iop::Reboot("cdrom0:\\PIKRA\\NOIMAGE.IMG;1"), 0);
  EXPECT_NE(Iop::LastError().find("NOIMAGE.IMG"), std::string::npos);
  EXPECT_EQ(Iop::Sync(), 0);
  EXPECT_TRUE(Iop::LoadedModules().empty());
  EXPECT_EQ(Iop::LoadModule(kModulePaths[0]), Iop::kNotRebooted);

  // A module file is not a processor image, whatever it is called.
  EXPECT_EQ(Iop::Reboot("cdrom0:\\PIKRA\\BADIMG.IMG;1"), 0);
  EXPECT_NE(Iop::LastError().find("not an input/output processor image"), std::string::npos);

  // The image path is the one that worked at the start of the test, so only the ejected disc can
  // account for the failure; it is reported like an absent file.
  Disc::Instance().Eject();
  EXPECT_EQ(Iop::Reboot(kImage), 0);
  EXPECT_NE(Iop::LastError().find("no such file"), std::string::npos);
}

}  // namespace
