// The TAP and TZX writers. Both follow the same steps by tape mode:
//   0  a standard code header and data block;
//   1  the BASIC loader with the screen loader, then the screen-interleaved stream;
//   2  the BASIC loader alone, its first line carrying a copy stub and the program;
//   3  the BASIC loader with the block loader, then the block stream;
//   4  as 3 for block 0, then the segmented stream of the other blocks.
// They differ in the framing of the blocks (TapeFormats.h): a TAP file is
// length-prefixed blocks, a TZX file has a header, text blocks, and carries
// the streams of modes 3 and 4 in turbo-speed blocks.
// Registered with the output formats (Formats.cpp).
#pragma once
