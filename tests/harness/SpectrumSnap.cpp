// TLoadedSnap over libspectrum.
#include "harness/SpectrumSnap.h"

#ifdef TEVO_HAVE_LIBSPECTRUM
#include <libspectrum.h>
#endif

namespace tevo::test {

::testing::AssertionResult RequireLibspectrum() {
#ifdef TEVO_HAVE_LIBSPECTRUM
  return ::testing::AssertionSuccess();
#else
  return ::testing::AssertionFailure()
         << "the snapshot reader library is missing; install the Debian package '" << kLibspectrumPackage
         << "' (apt-get install " << kLibspectrumPackage << ", or run scripts/install-deps) and reconfigure the build";
#endif
}

// Parses the bytes into a libspectrum object, copies registers and banks out of it and frees it,
// so the result holds no pointer into the library. When loading fails, Ok stays false, Error gives
// the reason and the other fields keep their defaults.
TLoadedSnap LoadSnapshot(const std::string& bytes, const std::string& fileName) {
  TLoadedSnap r;
#ifdef TEVO_HAVE_LIBSPECTRUM
  // A function-local static runs the initialisation once, on the first call; a failure is
  // remembered and reported by every later call.
  static const bool initialised = libspectrum_init() == LIBSPECTRUM_ERROR_NONE;
  if (!initialised) {
    r.Error = "libspectrum_init failed";
    return r;
  }
  libspectrum_snap* snap = libspectrum_snap_alloc();
  const libspectrum_error e =
      libspectrum_snap_read(snap, reinterpret_cast<const libspectrum_byte*>(bytes.data()), bytes.size(),
                            LIBSPECTRUM_ID_UNKNOWN, fileName.c_str());
  if (e != LIBSPECTRUM_ERROR_NONE) {
    r.Error = "libspectrum_snap_read returned " + std::to_string(e);
    libspectrum_snap_free(snap);
    return r;
  }
  r.Ok = true;
  switch (libspectrum_snap_machine(snap)) {
    case LIBSPECTRUM_MACHINE_48: r.Machine = TSnapMachine::sm48K; break;
    case LIBSPECTRUM_MACHINE_128: r.Machine = TSnapMachine::sm128K; break;
    case LIBSPECTRUM_MACHINE_PLUS2: r.Machine = TSnapMachine::smPlus2; break;
    case LIBSPECTRUM_MACHINE_PLUS3: r.Machine = TSnapMachine::smPlus3; break;
    case LIBSPECTRUM_MACHINE_PENT: r.Machine = TSnapMachine::smPentagon; break;
    default: r.Machine = TSnapMachine::smOther; break;
  }
  // The library gives A and F separately, so they are joined with A in the high byte: 0x12 and
  // 0x34 make 0x1234.
  auto pair = [](uint8_t hi, uint8_t lo) { return static_cast<uint16_t>(hi << 8 | lo); };
  r.AF = pair(libspectrum_snap_a(snap), libspectrum_snap_f(snap));
  r.AltAF = pair(libspectrum_snap_a_(snap), libspectrum_snap_f_(snap));
  r.BC = libspectrum_snap_bc(snap);
  r.DE = libspectrum_snap_de(snap);
  r.HL = libspectrum_snap_hl(snap);
  r.AltBC = libspectrum_snap_bc_(snap);
  r.AltDE = libspectrum_snap_de_(snap);
  r.AltHL = libspectrum_snap_hl_(snap);
  r.IX = libspectrum_snap_ix(snap);
  r.IY = libspectrum_snap_iy(snap);
  r.SP = libspectrum_snap_sp(snap);
  r.PC = libspectrum_snap_pc(snap);
  r.MEMPTR = libspectrum_snap_memptr(snap);
  r.I = libspectrum_snap_i(snap);
  r.R = libspectrum_snap_r(snap);
  r.IFF1 = libspectrum_snap_iff1(snap);
  r.IFF2 = libspectrum_snap_iff2(snap);
  r.IM = libspectrum_snap_im(snap);
  r.Port7FFD = libspectrum_snap_out_128_memoryport(snap);
  // The explicit length of 0x4000 is needed because a bank may contain zero bytes. A null page
  // leaves its string empty, which tells an absent bank from one filled with zeros.
  for (int n = 0; n < 8; ++n) {
    const libspectrum_byte* page = libspectrum_snap_pages(snap, n);
    if (page) r.Banks[n].assign(reinterpret_cast<const char*>(page), 0x4000);
  }
  // The page pointers belong to the snapshot, so it can be freed only after the banks have been
  // copied.
  libspectrum_snap_free(snap);
#else
  r.Error = "built without libspectrum";
#endif
  return r;
}

}  // namespace tevo::test
