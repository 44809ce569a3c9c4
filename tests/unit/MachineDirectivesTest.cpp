// The machine directives with evaluated operands: ORG and its warnings, the
// data-flow warning, DISP and DISPTO, EMULATE_SPECTRUM and the range attributes.
#include <gtest/gtest.h>

#include <climits>
#include <sstream>

#include "asm/image/Machine.h"
#include "harness/Context.h"

namespace tevo {
namespace {

const char kFlowWarning[] = " - this creates data or space that could be executed. (Use noflow or tevodatafollows?)";

// Runs a TMachine of the test's own, apart from ctx.Machine. It shares the messages, pass state
// and machine model of ctx, so a test steers it through ctx and reads its warnings from out. Each
// test starts in a final 48K pass, because stores and warnings happen only in a final pass.
class MachineDirectives : public ::testing::Test {
 protected:
  MachineDirectives() { StartPass(mmSpectrum48, true); }
  // Model and pass flag must be set before BeginPass, which reads them: a final pass clears the
  // image and rebuilds the page tables for the model.
  void StartPass(int32_t model, bool final) {
    ctx.MachineModel = model;
    ctx.Pass.bFinalPass = final;
    m.BeginPass();
  }
  // The prefix is built from the statement line at the time of this call, so a test must not
  // change the line between the directive and the check.
  std::string Warn(const std::string& text) { return ctx.Msg.Prefix(ctx.Pass.StatementLine) + " : warning: " + text + "\n"; }
  // Empties the stream as well, so each check sees just the messages since the last one.
  std::string TakeOut() {
    std::string s = out.str();
    out.str("");
    return s;
  }
  TSegment& Seg() { return m.Segments.Current(); }

  // Declaration order matters: ctx is built on the two streams, and m on parts of ctx.
  std::ostringstream out, err;
  TAssembler ctx{out, err, "/tmp"};
  TMachine m{ctx.Msg, ctx.Pass, ctx.Files, ctx.MachineModel, ctx.RecorderDoor()};
};

TEST_F(MachineDirectives, DataFlowWarningAfterCodeThatRunsOn) {
  ctx.Pass.StatementLine = 3;
  m.EmitOpcode(0x00);  // NOP
  m.CheckDataFlow();
  EXPECT_EQ(TakeOut(), Warn(kFlowWarning));
  // The check clears the flag itself, which is why one run of code warns once.
  EXPECT_FALSE(Seg().SegFlows);
  m.CheckDataFlow();  // once cleared, no second warning
  EXPECT_EQ(TakeOut(), "");

  m.EmitOpcode(0xC3);
  // The opcode alone would leave the flow open; storing the operand through the final variant
  // closes it.
  m.EmitFinalCodeWord(0x8000, false);  // JP nn
  m.CheckDataFlow();
  EXPECT_EQ(TakeOut(), "");

  m.EmitOpcode(0x00);
  m.NoFlow();
  m.CheckDataFlow();
  EXPECT_EQ(TakeOut(), "");
}

TEST_F(MachineDirectives, DataFlowWarningFollowsItsOptionCell) {
  int32_t warnFlow = 0;
  // The machine holds a pointer to the option and reads it at each check, so later changes to
  // warnFlow take effect at once.
  m.Options.zoWarnFlow = &warnFlow;
  m.EmitOpcode(0);
  m.CheckDataFlow();
  EXPECT_EQ(TakeOut(), "");
  // A silenced check still clears the flag, so switching the option on later brings no late
  // warning for old code.
  EXPECT_FALSE(Seg().SegFlows);
  warnFlow = 1;
  m.EmitOpcode(0);
  m.CheckDataFlow();
  EXPECT_EQ(TakeOut(), Warn(kFlowWarning));

  StartPass(mmSpectrum48, false);  // warnings only in the final pass
  m.EmitOpcode(0);
  m.CheckDataFlow();
  EXPECT_EQ(TakeOut(), "");
}

TEST_F(MachineDirectives, OrgWarnings) {
  int32_t checkOrg = 1;
  m.Options.zoCheckORG = &checkOrg;
  m.Org(0x8000);
  EXPECT_EQ(TakeOut(), Warn("PC moved from 0000 to 8000"));
  m.Org(0x8000);  // same address: nothing
  EXPECT_EQ(TakeOut(), "");

  m.EmitOpcode(0x00);  // NOP, then ORG: data-flow warning first
  m.Org(0x12);
  // The NOP at 8000 left the counter at 8001; the RET stored at 0012 then gives the 0013 below.
  // Addresses print with at least four digits, so 10000 takes five.
  EXPECT_EQ(TakeOut(), Warn(kFlowWarning) + Warn("PC moved from 8001 to 0012"));
  m.EmitFinalOpcode(0xC9);  // RET, then ORG: no data-flow warning
  m.Org(0x10000);
  EXPECT_EQ(TakeOut(), Warn("PC moved from 0013 to 10000"));

  checkOrg = 0;
  // With the option off the counter still moves; only the message goes.
  m.Org(0x9000);
  EXPECT_EQ(TakeOut(), "");
  EXPECT_EQ(Seg().SegPC, 0x9000);
  EXPECT_EQ(ctx.Pass.ErrorCount, 0);

  StartPass(mmSpectrum48, false);
  checkOrg = 1;
  m.Org(0x8000);
  EXPECT_EQ(TakeOut(), "");
  EXPECT_EQ(Seg().SegPC, 0x8000);
}

TEST_F(MachineDirectives, DisplacementMovesTheStoreNotThePC) {
  m.Org(0x6000);
  // DISPTO takes a target and keeps the difference to the counter: 8000h - 6000h = 2000h. A byte
  // is stored at counter plus displacement while labels would follow the counter, now 6001h.
  m.DispTo(0x8000);
  EXPECT_EQ(Seg().SegDisp, 0x2000);
  m.EmitDataByte(0x11);
  EXPECT_EQ(Seg().SegPC, 0x6001);
  EXPECT_EQ(m.ReadByte(0x8000), 0x11);
  EXPECT_FALSE(m.UsedAt(0x6000));

  // A new displacement replaces the old one: 6001h + 100h = 6101h. After that byte the counter is
  // 6002h, where displacement 0 stores the next.
  m.Disp(0x100);
  m.EmitDataByte(0x22);
  EXPECT_EQ(m.ReadByte(0x6101), 0x22);
  m.Disp(0);
  m.EmitDataByte(0x33);
  EXPECT_EQ(m.ReadByte(0x6002), 0x33);

  m.Org(0x7000, -0x1000);  // ORG with a displacement
  m.EmitDataByte(0x44);
  EXPECT_EQ(Seg().SegDisp, -0x1000);
  EXPECT_EQ(m.ReadByte(0x6000), 0x44);
}

struct TEmulateCase {
  std::vector<std::string> Names;
  int32_t Model;
  int32_t SupportNext, SpectrumFloats;
};

TEST_F(MachineDirectives, EmulateSpectrumSelectsTheModel) {
  // Names match in either case and are taken in order, the last one that selects a model winning:
  // NEXT, CPM gives 8 with both options 0. RAW and NOROM leave the model alone, while an unknown
  // name after NEXT falls back to 48K.
  const TEmulateCase cases[] = {
      {{}, 0, 0, 1},           {{"48k"}, 0, 0, 1},       {{"128K"}, 2, 0, 1},    {{"2"}, 4, 0, 1},
      {{"3"}, 6, 0, 1},        {{"cpm"}, 8, 0, 0},       {{"CP/M"}, 8, 0, 0},    {{"Nascom"}, 9, 0, 0},
      {{"NASCOM2"}, 9, 0, 0},  {{"next"}, 17, 1, 1},     {{"CPC"}, 14, 0, 0},    {{"CPC128"}, 14, 0, 0},
      {{"CPC64"}, 13, 0, 0},   {{"MSX"}, 11, 0, 0},      {{"TRS80"}, 12, 0, 0},  {{"trs-80"}, 12, 0, 0},
      {{"ACE"}, 15, 0, 0},     {{"ZX80"}, 16, 0, 0},     {{"MZ80"}, 18, 0, 0},   {{"spectrum"}, 0, 0, 1},
      {{"NEXT", "RAW"}, 17, 1, 1}, {{"NOROM", "128K"}, 2, 0, 1}, {{"NEXT", "CPM"}, 8, 0, 0},
      {{"NEXT", "bogus"}, 0, 0, 1},
  };
  for (const TEmulateCase& c : cases) {
    // No case expects 7, so an option the call failed to write would show.
    ctx.MachineModel = mmCPC64;
    *m.Options.zoSupportNext = 7;
    *m.Options.zoSpectrumFloats = 7;
    m.EmulateSpectrum(c.Names);
    const std::string label = c.Names.empty() ? "(none)" : c.Names[0];
    EXPECT_EQ(ctx.MachineModel, c.Model) << label;
    EXPECT_EQ(*m.Options.zoSupportNext, c.SupportNext) << label;
    EXPECT_EQ(*m.Options.zoSpectrumFloats, c.SpectrumFloats) << label;
  }
  // A name that changes nothing keeps the model and still sets the options.
  ctx.MachineModel = mmNext;
  m.EmulateSpectrum({"raw"});
  EXPECT_EQ(ctx.MachineModel, mmNext);
  // The last case of the loop left this option at 0, so the 1 comes from this call.
  EXPECT_EQ(*m.Options.zoSupportNext, 1);
}

TEST_F(MachineDirectives, ModelChosenInOnePassShapesTheNextFinalPass) {
  const uint32_t before = m.PageBase(0);
  m.EmulateSpectrum({"NEXT"});
  EXPECT_EQ(m.PageBase(0), before);  // this pass keeps the tables it started with
  EXPECT_EQ(m.TevoPage(0), 0x40000);  // TEVOPAGE follows the model at once
  // The tables are rebuilt here, from the model that EMULATE_SPECTRUM left in ctx.
  StartPass(ctx.MachineModel, true);
  EXPECT_EQ(m.PageBase(0), 0x40000u);
}

// Expected attribute after a directive: -1 unchanged, else 0 or 1.
struct TAttrCase {
  TMemAttr Attr;
  int Code, Readable, Writable, Rom, Used;
};

TEST_F(MachineDirectives, RangeAttributes) {
  const TAttrCase cases[] = {
      {maCode, 1, -1, -1, -1, -1},       {maRO, -1, 1, 0, -1, -1},  {maROM, -1, 1, 0, 1, -1},
      {maSMC, 1, 1, 1, -1, -1},          {maVar, 0, 1, 1, -1, -1},  {maVoid, 0, 0, 0, -1, -1},
      {maWO, 0, 0, 1, -1, -1},           {maMarkUsed, -1, -1, -1, -1, 1},
      {maMarkUnused, -1, -1, -1, -1, 0},
  };
  // A negative want compares with the state before the directive, so an attribute changed by
  // mistake fails too.
  auto expect = [](int want, bool before, bool actual, const char* what, int attr) {
    EXPECT_EQ(actual, want < 0 ? before : want == 1) << what << " after directive " << attr;
  };
  for (const TAttrCase& c : cases) {
    // Apply each directive to cells in both states of every attribute.
    for (bool state : {false, true}) {
      // The image is cleared for each round, so no directive sees the marks of the one before.
      StartPass(mmSpectrum48, true);
      TMemoryImage& img = m.Image;
      for (int32_t a = 0x8000; a < 0x8004; ++a) {
        const uint32_t i = m.MapAddress(a);
        img.SetCellCode(i, state);
        img.SetCellReadable(i, state);
        img.SetCellWritable(i, state);
        img.SetCellROM(i, state);
        img.SetCellUsed(i, state);
      }
      // Covers 8001h and 8002h; the cells at 8000h and 8003h are guards that must keep their
      // state.
      m.MemAttribute(c.Attr, 0x8001, 2);
      for (int32_t a = 0x8000; a < 0x8004; ++a) {
        const uint32_t i = m.MapAddress(a);
        const bool inRange = a == 0x8001 || a == 0x8002;
        expect(inRange ? c.Code : -1, state, img.CellCode(i), "code", c.Attr);
        expect(inRange ? c.Readable : -1, state, img.CellReadable(i), "readable", c.Attr);
        expect(inRange ? c.Writable : -1, state, img.CellWritable(i), "writable", c.Attr);
        expect(inRange ? c.Rom : -1, state, img.CellROM(i), "rom", c.Attr);
        expect(inRange ? c.Used : -1, state, img.CellUsed(i), "used", c.Attr);
      }
    }
  }
}

TEST_F(MachineDirectives, RangeAttributesOnlyInTheFinalPassAndForPositiveLengths) {
  // The fixture is already in a final pass, so here the length alone stops the marking.
  m.MemAttribute(maMarkUsed, 0x8000, 0);
  m.MemAttribute(maMarkUsed, 0x8000, -5);
  EXPECT_FALSE(m.UsedAt(0x8000));
  StartPass(mmSpectrum48, false);
  m.MemAttribute(maMarkUsed, 0x8000, 1);
  EXPECT_FALSE(m.UsedAt(0x8000));
}

TEST_F(MachineDirectives, RangeAttributesFollowTheMapping) {
  // 48K: a range past 0xFFFF wraps into the ROM area.
  m.MemAttribute(maMarkUsed, 0xFFFF, 2);
  // FFFFh maps to itself; the next address, 10000h, is 0 modulo 64K and so lies at the start of
  // the ROM area.
  EXPECT_TRUE(m.Image.CellUsed(0xFFFF));
  EXPECT_TRUE(m.Image.CellUsed(0x1E0000));
  // The largest lengths finish at once and reach every cell of the model.
  m.MemAttribute(maROM, INT_MIN, INT_MAX);
  EXPECT_TRUE(m.Image.CellROM(0x4000));
  EXPECT_TRUE(m.Image.CellROM(0x1E3FFF));
  // No 48K address maps to this cell, so even the longest range leaves it alone.
  EXPECT_FALSE(m.Image.CellROM(0x10000));

  StartPass(mmCPM, true);
  // The range runs from -10h to 0Fh: the negative half falls into the discard cell, the rest marks
  // cells 0 to 0Fh.
  m.MemAttribute(maMarkUsed, -0x10, 0x20);
  EXPECT_TRUE(m.Image.CellUsed(kDiscardCell));
  EXPECT_TRUE(m.Image.CellUsed(0xF));
  EXPECT_FALSE(m.Image.CellUsed(0x10));
  // Start plus length passes INT_MAX, yet the range must not wrap to low addresses: the last
  // mapped cell, 238FFFh, is marked and the one just below the start is not.
  m.MemAttribute(maROM, 0x100000, INT_MAX);
  EXPECT_TRUE(m.Image.CellROM(0x238FFF));
  EXPECT_FALSE(m.Image.CellROM(0xFFFFF));
}

}  // namespace
}  // namespace tevo
