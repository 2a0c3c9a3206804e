// Every control character and escape sequence the terminal presenter and its
// renderer send, in one table, each with what it does on a VT/xterm-
// compatible terminal. A sequence that takes numbers is given as its
// introducer and its final character; the renderer writes the numbers
// between them. Nothing outside src/presenters/terminal/ includes this.
#pragma once

#include <charconv>
#include <string>

namespace qw::esc {

// --- Control characters -----------------------------------------------------

inline constexpr char kBell[] = "\a";          // BEL: the beep
inline constexpr char kBackspace = '\b';       // BS: one column left; stops at column 1, never wraps
inline constexpr char kCarriageReturn = '\r';  // CR: column 1 of the same row
inline constexpr char kNextLine[] = "\r\n";    // CR LF: column 1 of the next row (scrolls at the bottom)

// --- Control sequences (CSI) --------------------------------------------------

inline constexpr char kCsi[] = "\x1b[";               // CSI: parameters and a final character follow
inline constexpr char kParameterSeparator = ';';      // between the numbers of one sequence
inline constexpr char kCursorPosition = 'H';          // CUP row;col: cursor to (row, col); each defaults to 1
inline constexpr char kCursorUp = 'A';                // CUU n: n rows up (default 1), stops at the top
inline constexpr char kCursorDown = 'B';              // CUD n: n rows down (default 1), stops at the bottom
inline constexpr char kCursorForward = 'C';           // CUF n: n columns right (default 1), stops at the edge
inline constexpr char kCursorBack = 'D';              // CUB n: n columns left (default 1), stops at column 1
inline constexpr char kColumnAbsolute = 'G';          // CHA col: cursor to column col of the same row
inline constexpr char kRowAbsolute = 'd';             // VPA row: cursor to row `row`, same column
inline constexpr char kSelectGraphicRendition = 'm';  // SGR: colours and attributes, see the colour numbers below
inline constexpr char kScrollRegion = 'r';            // DECSTBM top;bottom: scroll only these rows; homes the cursor
inline constexpr char kScrollUp = 'S';                // SU n: the scroll region moves up n rows, blank rows below

inline constexpr char kCursorHome[] = "\x1b[H";  // CUP: cursor to (1, 1)
// CUP 25;1 and CR LF: below the grid, where the shell's lines go before a stop.
inline constexpr char kBelowTheGrid[] = "\x1b[25;1H\r\n";
inline constexpr char kClearScreen[] = "\x1b[2J";       // ED 2: the whole terminal blank, cursor stays
inline constexpr char kResetAttributes[] = "\x1b[0m";   // SGR 0: the terminal's own colours, no attributes
inline constexpr char kResetScrollRegion[] = "\x1b[r";  // DECSTBM: the whole terminal scrolls again
inline constexpr char kHideCursor[] = "\x1b[?25l";      // DECTCEM off: the cursor is not shown
inline constexpr char kShowCursor[] = "\x1b[?25h";      // DECTCEM on: the cursor is shown
// DECSDM on: a sixel image starts at the top-left of the terminal and never
// scrolls it; off: images start at the cursor again (the terminal's default).
inline constexpr char kSixelDisplayModeOn[] = "\x1b[?80h";
inline constexpr char kSixelDisplayModeOff[] = "\x1b[?80l";
// DA1: the terminal answers with its device attributes (4 among them: sixel).
inline constexpr char kDeviceAttributesQuery[] = "\x1b[c";

// SGR colour numbers, added to the ANSI colour index 0 to 7.
inline constexpr int kSgrForeground = 30;             // 30-37: foreground
inline constexpr int kSgrBackground = 40;             // 40-47: background
inline constexpr int kSgrBrightForeground = 90;       // 90-97: bright foreground
inline constexpr int kSgrBrightBackground = 100;      // 100-107: bright background
inline constexpr char kSgrForegroundRgb[] = "38;2;";  // then r;g;b: exact foreground
inline constexpr char kSgrBackgroundRgb[] = "48;2;";  // then r;g;b: exact background

// --- Sixel images (DCS ... ST) ------------------------------------------------

// DCS 0;1;0 q: a sixel image; P2 = 1: pixels the image does not set keep
// what the terminal shows there.
inline constexpr char kSixelStart[] = "\x1bP0;1;0q";
inline constexpr char kStringTerminator[] = "\x1b\\";  // ST: ends a DCS or APC string
// Inside the image:
inline constexpr char kSixelRaster = '"';          // "pan;pad;width;height: pixel shape 1:1 and the size
inline constexpr char kSixelColor = '#';           // #c: paint with register c; #c;2;r;g;b defines it (percent)
inline constexpr char kSixelRepeat = '!';          // !n<sixel>: the next sixel n times
inline constexpr char kSixelCarriageReturn = '$';  // back to the left edge of the band, for the next colour
inline constexpr char kSixelNextBand = '-';        // left edge of the next band, six pixel rows down
inline constexpr char kSixelZero = '?';            // the first sixel character: no pixel of the six set

// --- Kitty graphics (APC G ... ST) ---------------------------------------------

inline constexpr char kKittyStart[] = "\x1b_G";  // APC G: keys, then ';' and base64 data, then ST
// The page as a new image 1 shown at the top-left: 24-bit RGB, zlib-compressed,
// no replies (q=2), and the cursor stays where it is (C=1), so the terminal
// never scrolls. Its width, height and the data follow.
inline constexpr char kKittyTransmitPage[] = "a=T,f=24,o=z,q=2,C=1,i=1,";
// The same page as a PNG (its size is in the PNG).
inline constexpr char kKittyTransmitPagePng[] = "a=T,f=100,q=2,C=1,i=1,";
// A rectangle of image 1 replaced in place (its root frame, r=1), pixels
// overwritten (X=1): 24-bit RGB, zlib-compressed, no replies. Its place, size
// and the data follow.
inline constexpr char kKittyEditPage[] = "a=f,r=1,i=1,f=24,o=z,q=2,X=1,";
// The same for rows of the page as a PNG (its size is in the PNG as well).
inline constexpr char kKittyEditPagePng[] = "a=f,r=1,i=1,f=100,q=2,X=1,";
// A page as a new image 1 that is not shown yet, as a PNG, no replies; the
// rows that differ from it follow as changes in place, and then it is shown.
inline constexpr char kKittyTransmitHiddenPagePng[] = "a=t,f=100,q=2,i=1,";
// Image 1 shown at the top-left, at the cursor, which stays where it is.
inline constexpr char kKittyShowPage[] = "\x1b_Ga=p,i=1,q=2,C=1\x1b\\";
inline constexpr char kKittyMore[] = "m=1;";  // more chunks of this image's data follow
inline constexpr char kKittyLast[] = "m=0;";  // the last chunk
// Image 1 and its placements deleted, no reply.
inline constexpr char kKittyDelete[] = "\x1b_Ga=d,d=I,i=1,q=2\x1b\\";
// Asks whether the terminal takes kitty images (a 1x1 test image, id 31,
// only queried): a terminal that does answers "OK" for id 31.
inline constexpr char kKittyQuery[] = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";

// --- Numbers ------------------------------------------------------------------

// Writes one of a sequence's numbers (a parameter, a repeat count, a colour
// register) in decimal.
inline void AppendNumber(std::string& out, int n) {
  char digits[12];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

}  // namespace qw::esc
