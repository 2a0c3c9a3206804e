// The OperationCode values: the operation of a problem set, as the main
// menu's choices 1 to 4 name it (its 5 ends the program); ScoreTable's rows
// are in the same order. Read by the problem sets, and by the learning
// record, which names each operation by a table of these.
#pragma once

namespace qw {

inline constexpr int kAddition = 1;
inline constexpr int kSubtraction = 2;
inline constexpr int kMultiplication = 3;
inline constexpr int kDivision = 4;

}  // namespace qw
