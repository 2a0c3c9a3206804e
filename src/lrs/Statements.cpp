#include "lrs/Statements.h"

#include <uuid/uuid.h>

#include <cstdint>
#include <nlohmann/json.hpp>

#include "lrs/StatementJson.h"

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
  return Activity(settings.activities + "/sets/" + operation, "assessment", operation + " problems");
}

const char* Symbol(const std::string& operation) {
  if (operation == "addition") return "+";
  if (operation == "subtraction") return "-";
  if (operation == "multiplication") return "x";
  if (operation == "division") return "/";
  return nullptr;
}

// A number as the record wrote it.
std::string NumberText(const Json& number) { return number.dump(); }

// Milliseconds as an ISO 8601 duration to the hundredth of a second (xAPI's
// precision): "PT4.38S", "PT1M5S", "PT1H0M0.5S".
std::string Duration(double ms) {
  const auto hundredths = static_cast<std::int64_t>(ms / 10);
  const std::int64_t hours = hundredths / 360000;
  const std::int64_t minutes = hundredths / 6000 % 60;
  const std::int64_t seconds = hundredths / 100 % 60;
  const std::int64_t fraction = hundredths % 100;
  std::string text = "PT";
  if (hours > 0) text += std::to_string(hours) + "H";
  if (hours > 0 || minutes > 0) text += std::to_string(minutes) + "M";
  text += std::to_string(seconds);
  if (fraction > 0) {
    text += fraction % 10 == 0 ? "." + std::to_string(fraction / 10)
                               : (fraction < 10 ? ".0" : ".") + std::to_string(fraction);
  }
  return text + "S";
}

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

bool IsNumber(const Json& j, const char* field) { return j.contains(field) && j[field].is_number(); }
bool IsText(const Json& j, const char* field) { return j.contains(field) && j[field].is_string(); }

std::string Dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

void MapTry(const Json& line, const std::string& operation, const StatementSettings& settings, Json& statement) {
  const std::string a = NumberText(line["a"]);
  const std::string b = NumberText(line["b"]);
  statement["verb"] = Verb("answered");
  Json object = Activity(settings.activities + "/problems/" + operation + "/" + a + "/" + b, "cmi.interaction",
                         a + " " + Symbol(operation) + " " + b);
  object["definition"]["interactionType"] = "numeric";
  object["definition"]["correctResponsesPattern"] = Json::array({NumberText(line["expected"])});
  statement["object"] = std::move(object);
  Json result;
  result["success"] = line["correct"];
  if (IsText(line, "text")) {
    result["response"] = line["text"];
  } else if (IsNumber(line, "answer")) {
    result["response"] = NumberText(line["answer"]);
  }
  if (IsNumber(line, "ms") && line["ms"].get<double>() >= 0) result["duration"] = Duration(line["ms"].get<double>());
  if (line.contains("rows")) result["extensions"][kRowsExtension] = line["rows"];
  statement["result"] = std::move(result);
}

void MapSet(const Json& line, const std::string& operation, const StatementSettings& settings, Json& statement) {
  statement["verb"] = Verb("completed");
  statement["object"] = ProblemSet(operation, settings);
  Json result;
  result["completion"] = true;
  // The problems right by the third try, out of those asked for.
  const auto whole = [](const Json& j, const char* field) { return j.contains(field) && j[field].is_number_integer(); };
  const Json& outcomes = line.contains("outcomes") ? line["outcomes"] : Json();
  if (whole(line, "count") && outcomes.is_object() && whole(outcomes, "first") && whole(outcomes, "second") &&
      whole(outcomes, "third")) {
    const auto count = line["count"].get<std::int64_t>();
    const auto right = outcomes["first"].get<std::int64_t>() + outcomes["second"].get<std::int64_t>() +
                       outcomes["third"].get<std::int64_t>();
    if (count > 0 && right >= 0 && right <= count) {
      result["score"]["raw"] = right;
      result["score"]["min"] = 0;
      result["score"]["max"] = count;
    }
  }
  statement["result"] = std::move(result);
}

}  // namespace

std::string NameUuid(std::string_view name) {
  uuid_t space;
  uuid_parse(kNamespace, space);
  uuid_t id;
  uuid_generate_sha1(id, space, name.data(), name.size());
  char text[37];
  uuid_unparse_lower(id, text);
  return text;
}

bool StatementOfLine(std::string_view line, int number, const StatementSettings& settings, std::string& statement,
                     std::string& why) {
  try {
    const Json parsed = Json::parse(line);
    if (!parsed.is_object()) {
      why = "not a JSON object";
      return false;
    }
    if (!IsText(parsed, "type") || !IsText(parsed, "learner") || !IsText(parsed, "time") || !IsText(parsed, "run")) {
      why = "no type, learner, time or run";
      return false;
    }
    const std::string type = parsed["type"].get<std::string>();
    const std::string run = parsed["run"].get<std::string>();
    Json s;
    s["id"] = NameUuid(run + "\n" + std::string(line));
    s["actor"] = Actor(parsed["learner"].get<std::string>(), settings);
    std::string operation;
    if (type == "try" || type == "set") {
      if (!IsText(parsed, "operation") || Symbol(parsed["operation"].get<std::string>()) == nullptr) {
        why = "no operation";
        return false;
      }
      operation = parsed["operation"].get<std::string>();
    }
    if (type == "try") {
      if (!IsNumber(parsed, "a") || !IsNumber(parsed, "b") || !IsNumber(parsed, "expected") ||
          !parsed.contains("correct") || !parsed["correct"].is_boolean()) {
        why = "a try without its problem or judgement";
        return false;
      }
      MapTry(parsed, operation, settings, s);
    } else if (type == "set") {
      MapSet(parsed, operation, settings, s);
    } else if (type == "run") {
      s["verb"] = Verb("terminated");
      s["object"] = Drill(settings);
    } else {
      why = "a line of type " + type;
      return false;
    }
    Json context = Context(run, settings);
    if (type == "try") {
      Json set;
      set["objectType"] = "Activity";
      set["id"] = settings.activities + "/sets/" + operation;
      context["contextActivities"]["parent"] = Json::array({set});
    }
    context["extensions"][kRecordExtension] = parsed;
    context["extensions"][kLineExtension] = number;
    s["context"] = std::move(context);
    s["timestamp"] = parsed["time"];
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
  s["id"] = NameUuid(run + "\ninitialized");
  s["actor"] = Actor(learner, settings);
  s["verb"] = Verb("initialized");
  s["object"] = Drill(settings);
  Json context = Context(run, settings);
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
  const auto run = record->find("run");
  if (run == record->end() || !run->is_string()) return false;
  held.text = Dump(*record);
  held.run = run->get<std::string>();
  held.number = number->get<long>();
  const auto type = record->find("type");
  held.run_end = type != record->end() && type->is_string() && type->get<std::string>() == "run";
  return true;
}

}  // namespace qw
