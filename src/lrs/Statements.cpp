/*
 * Maps record lines to xAPI statements and back. StatementOfLine parses a line, checks the fields
 * it needs and lets MapTry or MapSet fill in verb, object and result for a try or a set; the
 * context then carries the whole parsed line and its number as extensions. LineOfStatement
 * recovers the line from those two extensions, so what one writes and the other expects must
 * change together. Statement ids are derived from content, so mapping the same line again gives
 * the same id.
 */
#include "lrs/Statements.h"

#include <uuid/uuid.h>

#include <cstdint>
#include <nlohmann/json.hpp>

#include "lrs/StatementJson.h"
#include "recordformat/RecordSchema.h"

namespace qw {
namespace {

// Fields keep the order they are put in.
using Json = nlohmann::ordered_json;

// qwizard's namespace for name-based UUIDs.
constexpr const char* kNamespace = "9f7205a3-4069-40fe-b304-400a78d5cf6e";

constexpr const char* kVerbs = "http://adlnet.gov/expapi/verbs/";
constexpr const char* kActivityTypes = "http://adlnet.gov/expapi/activities/";

Json Verb(const char* name) {
  Json verb;
  verb["id"] = std::string(kVerbs) + name;
  verb["display"]["en"] = name;
  return verb;
}

// In xAPI the account, home page and name together, is what identifies an agent; the outer name is
// only for display. With another home page the same learner counts as somebody else.
Json Actor(const std::string& learner, const StatementSettings& settings) {
  Json actor;
  actor["objectType"] = "Agent";
  actor["name"] = learner;
  actor["account"]["homePage"] = settings.home_page;
  actor["account"]["name"] = learner;
  return actor;
}

Json Activity(const std::string& id, const char* type, const std::string& name) {
  Json activity;
  activity["objectType"] = "Activity";
  activity["id"] = id;
  activity["definition"]["type"] = std::string(kActivityTypes) + type;
  activity["definition"]["name"]["en"] = name;
  return activity;
}

// The drill itself: the object of a run's start and end, and the grouping
// of every statement (a reader asks for the statements related to it).
Json Drill(const StatementSettings& settings) { return Activity(settings.activities, "course", "qwizard"); }

// The problem set of one operation: the parent of its tries.
Json ProblemSet(const std::string& operation, const StatementSettings& settings) {
  // StatementOfLine builds this same id for the parent of a try. If the two differ, tries are no
  // longer tied to their set.
  return Activity(settings.activities + "/sets/" + operation, "assessment", operation + " problems");
}

// The record's names, from its one schema (the names are literals there, so
// each view ends in a NUL).
constexpr const char* Name(LineField field) { return SpecIn(kLineFields, field).name.data(); }
constexpr const char* Name(OutcomeField field) { return SpecIn(kOutcomeFields, field).name.data(); }

// The sign a problem's name writes its operation with, or null for a name
// the record does not give an operation.
const char* Sign(const std::string& operation) {
  // The null result doubles as the test for an unknown operation: StatementOfLine refuses the line
  // on it, which is why MapTry can append the sign without checking.
  const auto known = FindIn(kRecordOperations, operation);
  if (!known) return nullptr;
  switch (*known) {
    case RecordOperation::kAddition: return "+";
    case RecordOperation::kSubtraction: return "-";
    case RecordOperation::kMultiplication: return "x";
    case RecordOperation::kDivision: return "/";
  }
  return nullptr;
}

// A number as the record wrote it.
std::string NumberText(const Json& number) { return number.dump(); }

// Milliseconds as an ISO 8601 duration to the hundredth of a second (xAPI's
// precision): "PT4.38S", "PT1M5S", "PT1H0M0.5S".
std::string Duration(double ms) {
  // Cuts off rather than rounds: 4389 ms gives 438 hundredths, so 4 seconds and a fraction of 38,
  // "PT4.38S". The arithmetic expects a value that is not negative; MapTry sees to that.
  const auto hundredths = static_cast<std::int64_t>(ms / 10);
  const std::int64_t hours = hundredths / 360000;
  const std::int64_t minutes = hundredths / 6000 % 60;
  const std::int64_t seconds = hundredths / 100 % 60;
  const std::int64_t fraction = hundredths % 100;
  std::string text = "PT";
  if (hours > 0) text += std::to_string(hours) + "H";
  // Minutes are written as 0 once there are hours: 3600500 ms is 360050 hundredths, which gives 1
  // hour, 0 minutes, 0 seconds and a fraction of 50, "PT1H0M0.5S".
  if (hours > 0 || minutes > 0) text += std::to_string(minutes) + "M";
  text += std::to_string(seconds);
  if (fraction > 0) {
    // A trailing zero is dropped and a leading one kept: 50 becomes ".5", 5 becomes ".05".
    text += fraction % 10 == 0 ? "." + std::to_string(fraction / 10)
                               : (fraction < 10 ? ".0" : ".") + std::to_string(fraction);
  }
  return text + "S";
}

// The part of the context shared by a run's start and its lines. The grouping names the drill by
// id alone; the id must equal the one Drill gives, or a search by activity misses these
// statements.
Json Context(const std::string& run, const StatementSettings& settings) {
  Json context;
  context["registration"] = RegistrationOf(run);
  context["platform"] = "qwizard";
  Json drill;
  drill["objectType"] = "Activity";
  drill["id"] = settings.activities;
  context["contextActivities"]["grouping"] = Json::array({drill});
  return context;
}

// The presence test must come first: operator[] on a const Json has no defined result for a
// missing key.
bool IsNumber(const Json& j, const char* field) { return j.contains(field) && j[field].is_number(); }
bool IsText(const Json& j, const char* field) { return j.contains(field) && j[field].is_string(); }

// One line without indentation. Bytes that are not valid UTF-8 are replaced, where a plain dump()
// would throw.
std::string Dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Expects what StatementOfLine has checked: a known operation, numbers for both operands and the
// expected answer, a boolean judgement. Operands 7 and 8 with the sign "x" give the name "7 x 8"
// and an id ending in /7/8, so tries of the same problem share one activity.
void MapTry(const Json& line, const std::string& operation, const StatementSettings& settings, Json& statement) {
  const std::string a = NumberText(line[Name(LineField::kA)]);
  const std::string b = NumberText(line[Name(LineField::kB)]);
  statement["verb"] = Verb("answered");
  Json object = Activity(settings.activities + "/problems/" + operation + "/" + a + "/" + b, "cmi.interaction",
                         a + " " + Sign(operation) + " " + b);
  object["definition"]["interactionType"] = "numeric";
  object["definition"]["correctResponsesPattern"] = Json::array({NumberText(line[Name(LineField::kExpected)])});
  statement["object"] = std::move(object);
  Json result;
  result["success"] = line[Name(LineField::kCorrect)];
  // The text field wins over the answer field as the response; with neither of them usable the
  // response is left out.
  if (IsText(line, Name(LineField::kText))) {
    result["response"] = line[Name(LineField::kText)];
  } else if (IsNumber(line, Name(LineField::kAnswer))) {
    result["response"] = NumberText(line[Name(LineField::kAnswer)]);
  }
  if (IsNumber(line, Name(LineField::kMs)) && line[Name(LineField::kMs)].get<double>() >= 0)
    result["duration"] = Duration(line[Name(LineField::kMs)].get<double>());
  if (line.contains(Name(LineField::kRows))) result["extensions"][kRowsExtension] = line[Name(LineField::kRows)];
  statement["result"] = std::move(result);
}

void MapSet(const Json& line, const std::string& operation, const StatementSettings& settings, Json& statement) {
  statement["verb"] = Verb("completed");
  statement["object"] = ProblemSet(operation, settings);
  Json result;
  result["completion"] = true;
  // The problems right by the third try, out of those asked for.
  const auto whole = [](const Json& j, const char* field) { return j.contains(field) && j[field].is_number_integer(); };
  // A missing field becomes null, which the is_object test below turns away. The conditional
  // yields a temporary copy, and the reference keeps it alive to the end of the function.
  const Json& outcomes = line.contains(Name(LineField::kOutcomes)) ? line[Name(LineField::kOutcomes)] : Json();
  if (whole(line, Name(LineField::kCount)) && outcomes.is_object() && whole(outcomes, Name(OutcomeField::kFirst)) &&
      whole(outcomes, Name(OutcomeField::kSecond)) && whole(outcomes, Name(OutcomeField::kThird))) {
    const auto count = line[Name(LineField::kCount)].get<std::int64_t>();
    const auto right = outcomes[Name(OutcomeField::kFirst)].get<std::int64_t>() +
                       outcomes[Name(OutcomeField::kSecond)].get<std::int64_t>() +
                       outcomes[Name(OutcomeField::kThird)].get<std::int64_t>();
    // With a count of 10 and outcomes 6, 2 and 1 the score is 9 between 0 and 10. Counts that do
    // not fit together only leave out the score; the set is still reported as completed.
    if (count > 0 && right >= 0 && right <= count) {
      result["score"]["raw"] = right;
      result["score"]["min"] = 0;
      result["score"]["max"] = count;
    }
  }
  statement["result"] = std::move(result);
}

}  // namespace

// A name-based UUID: the same name gives the same id on any machine. A change of the namespace
// would give every statement a new id, and a store could no longer tell a repeated one from a new
// one.
std::string NameUuid(std::string_view name) {
  uuid_t space;
  uuid_parse(kNamespace, space);
  uuid_t id;
  uuid_generate_sha1(id, space, name.data(), name.size());
  // The text form has 36 characters and a closing NUL.
  char text[37];
  uuid_unparse_lower(id, text);
  return text;
}

bool StatementOfLine(std::string_view line, int number, const StatementSettings& settings, std::string& statement,
                     std::string& why) {
  try {
    // Malformed JSON throws here and ends in the catch below, so the caller gets false and a
    // reason instead of an exception.
    const Json parsed = Json::parse(line);
    if (!parsed.is_object()) {
      why = "not a JSON object";
      return false;
    }
    if (!IsText(parsed, Name(LineField::kType)) || !IsText(parsed, Name(LineField::kLearner)) ||
        !IsText(parsed, Name(LineField::kTime)) || !IsText(parsed, Name(LineField::kRun))) {
      why = "no type, learner, time or run";
      return false;
    }
    const std::string type_name = parsed[Name(LineField::kType)].get<std::string>();
    // A type the schema does not know becomes kOther and is refused by the last branch below, with
    // its name in the reason.
    const RecordType type = FindIn(kRecordTypes, type_name).value_or(RecordType::kOther);
    const std::string run = parsed[Name(LineField::kRun)].get<std::string>();
    Json s;
    // Made from the run and the exact text of the line, not from its number. Even a change of
    // spacing in the line gives another id.
    s["id"] = NameUuid(run + "\n" + std::string(line));
    s["actor"] = Actor(parsed[Name(LineField::kLearner)].get<std::string>(), settings);
    std::string operation;
    if (type == RecordType::kTry || type == RecordType::kSet) {
      if (!IsText(parsed, Name(LineField::kOperation)) ||
          Sign(parsed[Name(LineField::kOperation)].get<std::string>()) == nullptr) {
        why = "no operation";
        return false;
      }
      operation = parsed[Name(LineField::kOperation)].get<std::string>();
    }
    if (type == RecordType::kTry) {
      if (!IsNumber(parsed, Name(LineField::kA)) || !IsNumber(parsed, Name(LineField::kB)) ||
          !IsNumber(parsed, Name(LineField::kExpected)) || !parsed.contains(Name(LineField::kCorrect)) ||
          !parsed[Name(LineField::kCorrect)].is_boolean()) {
        why = "a try without its problem or judgement";
        return false;
      }
      MapTry(parsed, operation, settings, s);
    } else if (type == RecordType::kSet) {
      MapSet(parsed, operation, settings, s);
    } else if (type == RecordType::kRun) {
      s["verb"] = Verb("terminated");
      s["object"] = Drill(settings);
    } else {
      why = "a line of type " + type_name;
      return false;
    }
    Json context = Context(run, settings);
    if (type == RecordType::kTry) {
      Json set;
      set["objectType"] = "Activity";
      set["id"] = settings.activities + "/sets/" + operation;
      context["contextActivities"]["parent"] = Json::array({set});
    }
    // The whole line goes in, including fields that have no place elsewhere in the statement, so
    // that LineOfStatement can give it back.
    context["extensions"][kRecordExtension] = parsed;
    context["extensions"][kLineExtension] = number;
    s["context"] = std::move(context);
    s["timestamp"] = parsed[Name(LineField::kTime)];
    // The output is written only here, so a refused line leaves the caller's statement untouched.
    statement = Dump(s);
    return true;
  } catch (const std::exception& e) {
    why = e.what();
    return false;
  }
}

std::string RunStartStatement(const std::string& learner, const std::string& run, const std::string& time,
                              const StatementSettings& settings) {
  Json s;
  // A fixed word takes the place of a line's text, so a run has one start id however often this is
  // called.
  s["id"] = NameUuid(run + "\ninitialized");
  s["actor"] = Actor(learner, settings);
  s["verb"] = Verb("initialized");
  s["object"] = Drill(settings);
  Json context = Context(run, settings);
  // Lines count from 1, so 0 puts the start before them. No record extension is added, and by that
  // LineOfStatement knows there is no line to give back.
  context["extensions"][kLineExtension] = 0;
  s["context"] = std::move(context);
  s["timestamp"] = time;
  return Dump(s);
}

bool LineOfStatement(const nlohmann::ordered_json& statement, HeldLine& held) {
  if (!statement.is_object()) return false;
  const auto context = statement.find("context");
  if (context == statement.end() || !context->is_object()) return false;
  const auto extensions = context->find("extensions");
  if (extensions == context->end() || !extensions->is_object()) return false;
  const auto record = extensions->find(kRecordExtension);
  const auto number = extensions->find(kLineExtension);
  if (record == extensions->end() || !record->is_object() || number == extensions->end() ||
      !number->is_number_integer())
    return false;
  const auto run = record->find(Name(LineField::kRun));
  if (run == record->end() || !run->is_string()) return false;
  // All checks are done before the first write, so a false return leaves `held` unchanged. The
  // text is written anew from the parsed fields: their order stays, but spacing between them is
  // lost.
  held.text = Dump(*record);
  held.run = run->get<std::string>();
  held.number = number->get<long>();
  const auto type = record->find(Name(LineField::kType));
  // A missing or unknown type does not make the statement unreadable; it just does not count as
  // the run's end.
  held.run_end =
      type != record->end() && type->is_string() && FindIn(kRecordTypes, type->get<std::string>()) == RecordType::kRun;
  return true;
}

}  // namespace qw
