/*
 * Turns a line of the record into JSON text and back, both ways by the schema's tables. Writing
 * walks the fields of the line's type: ValueOf gets each value or leaves the field out, and Put
 * adds it to an ordered object under its schema name. Reading resets the caller's RecordLine and
 * hands a LineHandler to the JSON parser; each event is sorted by where the parser stands and the
 * last key read there, and fills the line in place. The handler also gathers bits for fields it
 * has seen, which ParseRecordLine checks once the parse has ended.
 */
#include "recordformat/RecordLine.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <utility>

namespace qw {

// The reader calls this when a value for the totals arrives, so a line without one allocates
// nothing.
RecordTotals& RecordLine::Totals() {
  if (!totals) totals.reset(new RecordTotals());
  return *totals;
}

std::string_view RecordLine::Date() const {
  // "YYYY-MM-DD" and then the time; anything else has no date.
  if (time.size() < 10 || time[4] != '-' || time[7] != '-') return {};
  // The shape is tested, not the calendar. The size test above comes first, so no index here runs
  // past the end.
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (time[i] < '0' || time[i] > '9') return {};
  // The view points into time and lasts only while that string stays unchanged.
  return std::string_view(time).substr(0, 10);
}

namespace {

// --- writing ---

// Fields keep the order they are put in, as the schema lists them.
using OrderedJson = nlohmann::ordered_json;

OrderedJson Number(double x) {
  if (!std::isfinite(x)) return nullptr;
  // Below 2 to the 53rd a whole double is exact and fits an int64, so 12.0 is written as 12.
  // Larger values stay doubles, which keeps the cast in range.
  if (x == std::floor(x) && std::fabs(x) < 9007199254740992.0) return static_cast<std::int64_t>(x);
  return x;
}

// A float widened to double would be printed with its binary tail, 0.1f as 0.10000000149011612, so
// this looks for a double with a shorter decimal form that narrows to the same float.
OrderedJson Single(float x) {
  if (!std::isfinite(x)) return nullptr;
  if (x == std::floor(x) && std::fabs(x) < 9007199254740992.0f) return static_cast<std::int64_t>(x);
  char text[32];
  // Adds digits until the text reads back as the same float: 0.1f is done at six with 0.1, a third
  // needs eight, 0.33333334. Nine are enough for every float.
  for (int digits = 6; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(x));
    const double shortest = std::strtod(text, nullptr);
    if (static_cast<float>(shortest) == x) return shortest;
  }
  return static_cast<double>(x);
}

// A number of the field's type.
OrderedJson NumberAs(ValueType type, double x) {
  return type == ValueType::kSingle ? Single(static_cast<float>(x)) : Number(x);
}

template <typename Field, std::size_t N>
OrderedJson NumberOf(const FieldSpec<Field> (&table)[N], Field field, double x) {
  // SpecIn indexes the table by the enum, so field must not be kOther, which stands one past the
  // last entry. The same holds for Put.
  return NumberAs(SpecIn(table, field).type, x);
}

template <typename Enum, std::size_t N>
OrderedJson NameOrNull(const Named<Enum> (&table)[N], const std::optional<Enum>& value) {
  if (!value) return nullptr;
  return std::string(NameIn(table, *value));
}

template <typename Field, std::size_t N>
void Put(OrderedJson& object, const FieldSpec<Field> (&table)[N], Field field, OrderedJson value) {
  // A new name is appended, so the order of the calls is the order in the text.
  object[std::string(SpecIn(table, field).name)] = std::move(value);
}

OrderedJson OutcomesJson(const RecordOutcomes& o) {
  OrderedJson j = OrderedJson::object();
  for (const auto& spec : kOutcomeFields) {
    double x = 0;
    switch (spec.field) {
      case OutcomeField::kFirst: x = o.first; break;
      case OutcomeField::kSecond: x = o.second; break;
      case OutcomeField::kThird: x = o.third; break;
      case OutcomeField::kWrong: x = o.wrong; break;
      case OutcomeField::kOther: continue;
    }
    Put(j, kOutcomeFields, spec.field, NumberAs(spec.type, x));
  }
  return j;
}

OrderedJson KeyJson(const RecordKey& key) {
  OrderedJson j = OrderedJson::object();
  for (const auto& spec : kKeyFields) {
    switch (spec.field) {
      case KeyField::kKey: Put(j, kKeyFields, spec.field, key.name); break;
      case KeyField::kColumn:
        // Column 0 is written as null. The reader ignores null and keeps the default 0, so the
        // same value comes back.
        Put(j, kKeyFields, spec.field, key.column > 0 ? NumberAs(spec.type, key.column) : OrderedJson(nullptr));
        break;
      case KeyField::kOther: break;
    }
  }
  return j;
}

OrderedJson RowJson(const RecordRow& row) {
  OrderedJson j = OrderedJson::object();
  for (const auto& spec : kRowFields) {
    switch (spec.field) {
      case RowField::kKind: Put(j, kRowFields, spec.field, std::string(NameIn(kRecordRowKinds, row.kind))); break;
      case RowField::kKeys: {
        OrderedJson keys = OrderedJson::array();
        // A line parsed with RowKeys::kPassedOver holds no keys, so writing it again gives an
        // empty array here.
        for (const RecordKey& key : row.keys) keys.push_back(KeyJson(key));
        Put(j, kRowFields, spec.field, std::move(keys));
        break;
      }
      case RowField::kValue:
        Put(j, kRowFields, spec.field, row.has_value ? NumberAs(spec.type, row.value) : OrderedJson(nullptr));
        break;
      case RowField::kExpected:
        Put(j, kRowFields, spec.field, row.has_expected ? NumberAs(spec.type, row.expected) : OrderedJson(nullptr));
        break;
      case RowField::kOther: break;
    }
  }
  return j;
}

OrderedJson ErrorJson(const RecordError& error) {
  OrderedJson j = OrderedJson::object();
  Put(j, kErrorFields, ErrorField::kCode, NumberOf(kErrorFields, ErrorField::kCode, error.code));
  Put(j, kErrorFields, ErrorField::kLocation, NumberOf(kErrorFields, ErrorField::kLocation, error.location));
  return j;
}

// The value of `field` in `line`; false for a field that this line leaves
// out.
bool ValueOf(const RecordLine& line, LineField field, OrderedJson& value) {
  // Stands in when a line has no totals, so that a set or run line is still written: its count as
  // 0, its seed as null.
  static const RecordTotals kNone;
  const RecordTotals& totals = line.totals ? *line.totals : kNone;
  const auto number = [&](double x) { value = NumberOf(kLineFields, field, x); };
  switch (field) {
    case LineField::kType: value = std::string(NameIn(kRecordTypes, line.type)); break;
    case LineField::kLearner: value = line.learner; break;
    case LineField::kTime: value = line.time; break;
    case LineField::kRun: value = line.run; break;
    case LineField::kOperation: value = OperationName(line.operation); break;
    case LineField::kSet: number(line.set); break;
    case LineField::kProblem: number(line.problem); break;
    case LineField::kA: number(line.a); break;
    case LineField::kB: number(line.b); break;
    case LineField::kExpected: number(line.expected); break;
    case LineField::kAnswer:
      if (line.has_answer)
        number(line.answer);
      else
        value = nullptr;
      break;
    case LineField::kTry: number(line.try_number); break;
    case LineField::kCorrect: value = line.correct; break;
    case LineField::kMs:
      // The -1 that marks an unknown time must not reach the text as a number. Null reads back as
      // -1, because Reset puts that there and null changes nothing.
      if (line.ms >= 0)
        number(line.ms);
      else
        value = nullptr;
      break;
    case LineField::kRows:
      // A text that is present, even an empty one, keeps the rows out; without one the rows are
      // written, as [] when there are none.
      if (line.text) return false;
      value = OrderedJson::array();
      for (const RecordRow& row : line.rows) value.push_back(RowJson(row));
      break;
    case LineField::kText:
      if (!line.text) return false;
      value = *line.text;
      break;
    case LineField::kCount: number(totals.count); break;
    case LineField::kOutcomes: value = OutcomesJson(totals.outcomes); break;
    case LineField::kFlavour: value = NameOrNull(kRecordFlavours, totals.flavour); break;
    case LineField::kSeed:
      if (totals.seed)
        number(*totals.seed);
      else
        value = nullptr;
      break;
    case LineField::kScores:
      value = OrderedJson::object();
      // Each operation gets its object, even with all counts 0. The enum's value is the index into
      // scores, so the enum must stay numbered from 0 without gaps.
      for (const auto& [operation, name] : kRecordOperations)
        value[std::string(name)] = OutcomesJson(totals.scores[static_cast<std::size_t>(operation)]);
      break;
    case LineField::kEnd: value = NameOrNull(kRecordEnds, totals.end); break;
    case LineField::kStatus: number(totals.status); break;
    case LineField::kError:
      // False makes FormatRecordLine leave the key out, where a missing seed is written as null.
      if (!totals.error) return false;
      value = ErrorJson(*totals.error);
      break;
    case LineField::kOther: return false;
  }
  return true;
}

// --- reading ---

using Json = nlohmann::json;

// Bits of the fields a line was seen to give, with the right type (and, for
// the operation and the try, a value this reader knows).
constexpr unsigned Bit(LineField field) { return 1u << static_cast<unsigned>(field); }
// A field numbered 32 or more would shift past the end of the unsigned. kOther is 24 now, which
// leaves room for eight more fields.
static_assert(static_cast<unsigned>(LineField::kOther) <= 32);

// Takes the mask from the schema: type 0, learner 1, operation 4, a 7, b 8, try 11 and correct 12
// give 0x1993. A field newly made kNeeded must also set its bit in LineHandler, or every try line
// is refused.
constexpr unsigned NeededBits() {
  unsigned bits = 0;
  for (const FieldUse& use : kTryFields)
    if (use.presence == Presence::kNeeded) bits |= Bit(use.field);
  return bits;
}

// Where the parser stands: what the object or array it is in holds.
enum class Place : std::uint8_t { kLine, kRows, kRow, kKeys, kKey, kOutcomes, kScores, kScoreRow, kError, kPassed };

// Fills a RecordLine from the parser's events, without building the JSON
// tree. Only the containers of the schema are entered (the line, its rows
// and their keys, the outcomes, the scores and the error); anything else is
// passed over, however deep.
class LineHandler {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  LineHandler(RecordLine& line, RowKeys keys) : line_(line), keys_(keys) {}

  bool null() { return true; }  // none: the field keeps its default
  bool boolean(bool value) {
    if (Here() == Place::kLine && field_ == LineField::kCorrect) {
      line_.correct = value;
      seen_ |= Bit(LineField::kCorrect);
    }
    return true;
  }
  // Whole numbers join the floats here as doubles, exact up to 2 to the 53rd. Number is the member
  // below, which hides the function of that name above.
  bool number_integer(number_integer_t value) { return Number(static_cast<double>(value)); }
  bool number_unsigned(number_unsigned_t value) { return Number(static_cast<double>(value)); }
  bool number_float(number_float_t value, const string_t&) { return Number(value); }
  // The parser lets a handler move the string away, which saves copying the texts that are kept.
  bool string(string_t& value) {
    if (Here() == Place::kLine) {
      String(value);
      return true;
    }
    switch (Here()) {
      case Place::kRow:
        if (row_field_ == RowField::kKind)
          line_.rows.back().kind = FindIn(kRecordRowKinds, value).value_or(RecordRowKind::kOther);
        break;
      case Place::kKey:
        if (key_field_ == KeyField::kKey) line_.rows.back().keys.back().name = std::move(value);
        break;
      default: break;
    }
    return true;
  }
  bool binary(binary_t&) { return true; }

  bool start_object(std::size_t) {
    Place place = Place::kPassed;
    switch (Here()) {
      case Place::kLine:
        if (field_ == LineField::kOutcomes) {
          place = Place::kOutcomes;
        } else if (field_ == LineField::kScores) {
          place = Place::kScores;
        } else if (field_ == LineField::kError) {
          // Made at the opening brace, so that the numbers inside can be stored without a test; an
          // empty error object still counts as an error.
          line_.Totals().error.emplace();
          place = Place::kError;
        }
        break;
      case Place::kRows:
        // Until this row closes, rows.back() is the one being filled, and the value handlers rely
        // on that.
        line_.rows.emplace_back();
        row_field_ = RowField::kOther;
        place = Place::kRow;
        break;
      case Place::kKeys:
        line_.rows.back().keys.emplace_back();
        key_field_ = KeyField::kOther;
        place = Place::kKey;
        break;
      case Place::kScores:
        // An operation the table lacks leaves score_operation_ empty, and its counts are passed
        // over.
        if (score_operation_) place = Place::kScoreRow;
        break;
      default: break;
    }
    // here_ starts as kPassed, so the switch cannot pick the line itself; the outermost object is
    // known by its depth. In [{"type":"try"}] the array takes depth 0, so the object inside is
    // passed over and top_is_object_ stays false.
    if (depth_ == 0) {
      top_is_object_ = true;
      place = Place::kLine;
    }
    Enter(place);
    return true;
  }
  bool end_object() { return Leave(); }
  bool start_array(std::size_t) {
    Place place = Place::kPassed;
    if (Here() == Place::kLine && field_ == LineField::kRows)
      place = Place::kRows;
    else if (Here() == Place::kRow && row_field_ == RowField::kKeys && keys_ == RowKeys::kKept)
      place = Place::kKeys;
    Enter(place);
    return true;
  }
  bool end_array() { return Leave(); }
  // An unknown name gives kOther, or no operation, and its value is then ignored. Under kPassed no
  // field changes, so in {"x":{"a":5}} the inner a is not taken for the line's.
  bool key(string_t& name) {
    // The line's own fields come first: most keys are theirs.
    if (Here() == Place::kLine) {
      field_ = FieldIn(kLineFields, name);
      return true;
    }
    switch (Here()) {
      case Place::kRow: row_field_ = FieldIn(kRowFields, name); break;
      case Place::kKey: key_field_ = FieldIn(kKeyFields, name); break;
      case Place::kOutcomes:
      case Place::kScoreRow: outcome_field_ = FieldIn(kOutcomeFields, name); break;
      case Place::kScores: score_operation_ = FindIn(kRecordOperations, name); break;
      case Place::kError: error_field_ = FieldIn(kErrorFields, name); break;
      default: break;
    }
    return true;
  }
  // Returning false makes sax_parse return false instead of throwing.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  bool top_is_object() const { return top_is_object_; }
  unsigned seen() const { return seen_; }

 private:
  // Containers deeper than this are passed over without being looked into.
  static constexpr int kDeepest = 6;

  Place Here() const { return here_; }
  // Saves the way back for the first six containers; the schema's longest path (line, rows, row,
  // keys, key) takes five. depth_ counts on beyond that, so that each Leave still matches its
  // Enter.
  void Enter(Place place) {
    if (depth_ < kDeepest) {
      outer_[depth_] = here_;
      here_ = place;
    } else {
      here_ = Place::kPassed;
    }
    ++depth_;
  }
  bool Leave() {
    --depth_;
    // What was not saved was entered from the sixth container or deeper, which is already outside
    // the schema, so kPassed is the right place to return to.
    here_ = depth_ < kDeepest ? outer_[depth_] : Place::kPassed;
    return true;
  }

  void String(string_t& value) {
    switch (field_) {
      case LineField::kType:
        // The bit says that a string was given, not that it is known: a later type becomes kOther
        // and the line still parses, unlike an unknown operation in a try.
        seen_ |= Bit(LineField::kType);
        line_.type = FindIn(kRecordTypes, value).value_or(RecordType::kOther);
        break;
      case LineField::kLearner:
        line_.learner = std::move(value);
        seen_ |= Bit(LineField::kLearner);
        break;
      case LineField::kTime: line_.time = std::move(value); break;
      case LineField::kRun: line_.run = std::move(value); break;
      case LineField::kOperation:
        // An operation this reader does not know is not one seen.
        if (const auto operation = FindIn(kRecordOperations, value)) {
          line_.operation = *operation;
          seen_ |= Bit(LineField::kOperation);
        }
        break;
      case LineField::kText: line_.text = std::move(value); break;
      case LineField::kFlavour: line_.Totals().flavour = FindIn(kRecordFlavours, value); break;
      case LineField::kEnd: line_.Totals().end = FindIn(kRecordEnds, value); break;
      default: break;
    }
  }

  static void SetOutcome(RecordOutcomes& o, OutcomeField field, double value) {
    switch (field) {
      case OutcomeField::kFirst: o.first = value; break;
      case OutcomeField::kSecond: o.second = value; break;
      case OutcomeField::kThird: o.third = value; break;
      case OutcomeField::kWrong: o.wrong = value; break;
      case OutcomeField::kOther: break;
    }
  }

  bool Number(double value) {
    if (Here() == Place::kLine) {
      LineNumber(value);
      return true;
    }
    switch (Here()) {
      case Place::kRow: {
        RecordRow& row = line_.rows.back();
        if (row_field_ == RowField::kValue) {
          row.value = value;
          row.has_value = true;
        } else if (row_field_ == RowField::kExpected) {
          row.expected = value;
          row.has_expected = true;
        }
        break;
      }
      case Place::kKey:
        if (key_field_ == KeyField::kColumn) line_.rows.back().keys.back().column = value;
        break;
      case Place::kOutcomes: SetOutcome(line_.Totals().outcomes, outcome_field_, value); break;
      case Place::kScoreRow:
        // kScoreRow is entered only while score_operation_ holds a value, and keys inside the row
        // change outcome_field_ alone, so the optional is still filled here.
        SetOutcome(line_.Totals().scores[static_cast<std::size_t>(*score_operation_)], outcome_field_, value);
        break;
      case Place::kError:
        if (error_field_ == ErrorField::kCode)
          line_.totals->error->code = value;
        else if (error_field_ == ErrorField::kLocation)
          line_.totals->error->location = value;
        break;
      default: break;
    }
    return true;
  }

  void LineNumber(double value) {
    switch (field_) {
      case LineField::kSet: line_.set = value; break;
      case LineField::kProblem: line_.problem = value; break;
      // A bit is needed for a, b and expected because 0 is a proper value for them and could not
      // be told from a missing one.
      case LineField::kA:
        line_.a = value;
        seen_ |= Bit(LineField::kA);
        break;
      case LineField::kB:
        line_.b = value;
        seen_ |= Bit(LineField::kB);
        break;
      case LineField::kExpected:
        line_.expected = value;
        seen_ |= Bit(LineField::kExpected);
        break;
      case LineField::kAnswer:
        line_.answer = value;
        line_.has_answer = true;
        break;
      case LineField::kTry:
        // Compares the value itself, so 2 and 2.0 pass, while 2.5 or 4 sets no bit and a try line
        // that gives nothing better is refused.
        if (value == 1 || value == 2 || value == 3) {
          line_.try_number = static_cast<int>(value);
          seen_ |= Bit(LineField::kTry);
        }
        break;
      case LineField::kMs:
        if (value >= 0) line_.ms = value;
        break;
      case LineField::kCount: line_.Totals().count = value; break;
      case LineField::kSeed: line_.Totals().seed = value; break;
      case LineField::kStatus: line_.Totals().status = value; break;
      default: break;
    }
  }

  RecordLine& line_;
  RowKeys keys_;
  int depth_ = 0;
  Place here_ = Place::kPassed;  // outside the line, before it starts
  Place outer_[kDeepest] = {};   // where each container entered was
  LineField field_ = LineField::kOther;
  RowField row_field_ = RowField::kOther;
  KeyField key_field_ = KeyField::kOther;
  OutcomeField outcome_field_ = OutcomeField::kOther;
  ErrorField error_field_ = ErrorField::kOther;
  std::optional<RecordOperation> score_operation_;
  bool top_is_object_ = false;
  unsigned seen_ = 0;
};

// Infinity equals its own floor, so the test for finite is needed too.
bool Whole(double x) { return std::isfinite(x) && std::floor(x) == x; }

// The expected answer of a try, when the line does not give it.
double ExpectedOf(const RecordLine& line) {
  switch (line.operation) {
    case RecordOperation::kAddition: return line.a + line.b;
    case RecordOperation::kSubtraction: return line.a - line.b;
    case RecordOperation::kMultiplication: return line.a * line.b;
    // A divisor of 0 gives 0, not infinity or NaN, so that the expected answer can still be
    // written as a number; 7 by 2 gives 3.5.
    case RecordOperation::kDivision: return line.b != 0 ? line.a / line.b : 0;
  }
  return 0;
}

// Puts back every default of RecordLine. A field added there must be added here, or one line's
// value would show up in the next.
void Reset(RecordLine& line) {
  // The vectors and strings keep their memory for the next line.
  line.type = RecordType::kOther;
  line.learner.clear();
  line.time.clear();
  line.run.clear();
  line.operation = RecordOperation::kAddition;
  line.set = line.problem = line.a = line.b = line.expected = line.answer = 0;
  line.has_answer = false;
  line.try_number = 0;
  line.correct = false;
  line.ms = -1;
  line.rows.clear();
  line.text.reset();
  line.totals.reset();
}

}  // namespace

std::string FormatRecordLine(const RecordLine& line) {
  OrderedJson j = OrderedJson::object();
  // A line of type kOther has no fields and comes out as {}.
  for (const FieldUse& use : FieldsOf(line.type)) {
    OrderedJson value;
    if (ValueOf(line, use.field, value)) Put(j, kLineFields, use.field, std::move(value));
  }
  // The -1 asks for no indentation, and line breaks within strings are escaped, so the result is a
  // single line. The false leaves letters beyond ASCII as UTF-8.
  return j.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

// On false the line holds whatever was read up to then and is not to be relied on; on true, why is
// left as it was.
bool ParseRecordLine(std::string_view text, RecordLine& line, std::string& why, RowKeys keys) {
  Reset(line);
  LineHandler handler(line, keys);
  const char* first = text.data();
  // The whole range has to be one JSON value, so text after the closing brace fails as well.
  if (!Json::sax_parse(first, first + text.size(), &handler)) {
    why = "not a whole JSON line";
    return false;
  }
  // A type that is null or a number sets no bit and fails here like a missing one.
  if (!handler.top_is_object() || !(handler.seen() & Bit(LineField::kType))) {
    why = "not a record line (no \"type\")";
    return false;
  }
  if (line.type != RecordType::kTry) return true;
  constexpr unsigned kTryNeeds = NeededBits();
  // An empty learner sets its bit, so it is tested apart.
  if ((handler.seen() & kTryNeeds) != kTryNeeds || line.learner.empty() || !Whole(line.a) || !Whole(line.b)) {
    why = "a try line without a learner, an operation, whole numbers a and b, a try from 1 to 3 and correct";
    return false;
  }
  // Comes after the checks because it needs a known operation and real a and b. A null expected
  // sets no bit and is worked out too: 7 times 8 gives 56.
  if (!(handler.seen() & Bit(LineField::kExpected))) line.expected = ExpectedOf(line);
  if (!std::isfinite(line.answer)) line.has_answer = false;
  return true;
}

}  // namespace qw
