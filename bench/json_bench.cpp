// Parse and print speed of MyJson beside RapidJSON (DOM, default flags) and nlohmann::json,
// on the three documents of json_documents.h. Each parse includes freeing the tree.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>

#include "json/my_json.h"
#include "json_documents.h"

namespace {

struct Document {
  const char* name;
  std::string text;
};

// The values index the array in Doc(), and main's loop covers the same 0 to 2. A new document
// needs a value here, an entry at the same place in docs and a higher bound in main.
enum Which { kMessages = 0, kSettings = 1, kSocket = 2 };

// The texts are built on the first call and live until the program ends, so the references the
// benchmarks take stay valid. The index is not checked: which must be 0, 1 or 2.
const Document& Doc(int which) {
  static const Document docs[] = {
      {"messages", bench::MessageTable()},
      {"settings", bench::SettingsDocument()},
      {"socket", bench::SocketMessage()},
  };
  return docs[which];
}

void ParseMyJson(benchmark::State& state, Which which) {
  const std::string& text = Doc(which).text;
  for (auto _ : state) {
    Shell::JsonNodePtr root = Shell::MyJson::Parse(text);
    benchmark::DoNotOptimize(root.get());
  }
  // Bytes per second come from input size times iterations: 10 passes over a 300-byte text count
  // as 3000 bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void ParseRapidJson(benchmark::State& state, Which which) {
  const std::string& text = Doc(which).text;
  for (auto _ : state) {
    // Declared inside the loop, so each pass also pays for setting up and freeing the document's
    // allocator.
    rapidjson::Document doc;
    doc.Parse(text.data(), text.size());
    if (doc.HasParseError()) state.SkipWithError("RapidJSON could not parse the document");
    benchmark::DoNotOptimize(&doc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void ParseNlohmann(benchmark::State& state, Which which) {
  const std::string& text = Doc(which).text;
  for (auto _ : state) {
    // parse throws on malformed text by default, so no error check follows here as it does for
    // RapidJSON.
    nlohmann::json doc = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(&doc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Printing is measured against the size of the compact output each library writes.
void PrintMyJson(benchmark::State& state, Which which) {
  Shell::JsonNodePtr root = Shell::MyJson::Parse(Doc(which).text);
  std::size_t bytes = 0;
  for (auto _ : state) {
    // A new string each pass keeps the cost of growing the buffer in the figure; a reused one
    // would hide it after the first pass.
    std::string out;
    root->ConvertToString(out);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void PrintRapidJson(benchmark::State& state, Which which) {
  const std::string& text = Doc(which).text;
  rapidjson::Document doc;
  doc.Parse(text.data(), text.size());
  std::size_t bytes = 0;
  for (auto _ : state) {
    // Buffer and writer start empty each pass; with a shared buffer the texts would pile up and
    // GetSize would no longer be the size of one.
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    doc.Accept(writer);
    bytes = buffer.GetSize();
    benchmark::DoNotOptimize(buffer.GetString());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void PrintNlohmann(benchmark::State& state, Which which) {
  nlohmann::json doc = nlohmann::json::parse(Doc(which).text);
  std::size_t bytes = 0;
  for (auto _ : state) {
    // Without an indent argument dump() writes the compact form, as RapidJSON's plain Writer does.
    std::string out = doc.dump();
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

}  // namespace

// The middle argument only names the run, as in ParseMyJson/messages; the last one picks the
// document. Nothing ties the two together, so keep them in step.
BENCHMARK_CAPTURE(ParseMyJson, messages, kMessages);
BENCHMARK_CAPTURE(ParseMyJson, settings, kSettings);
BENCHMARK_CAPTURE(ParseMyJson, socket, kSocket);
BENCHMARK_CAPTURE(ParseRapidJson, messages, kMessages);
BENCHMARK_CAPTURE(ParseRapidJson, settings, kSettings);
BENCHMARK_CAPTURE(ParseRapidJson, socket, kSocket);
BENCHMARK_CAPTURE(ParseNlohmann, messages, kMessages);
BENCHMARK_CAPTURE(ParseNlohmann, settings, kSettings);
BENCHMARK_CAPTURE(ParseNlohmann, socket, kSocket);
BENCHMARK_CAPTURE(PrintMyJson, messages, kMessages);
BENCHMARK_CAPTURE(PrintMyJson, settings, kSettings);
BENCHMARK_CAPTURE(PrintMyJson, socket, kSocket);
BENCHMARK_CAPTURE(PrintRapidJson, messages, kMessages);
BENCHMARK_CAPTURE(PrintRapidJson, settings, kSettings);
BENCHMARK_CAPTURE(PrintRapidJson, socket, kSocket);
BENCHMARK_CAPTURE(PrintNlohmann, messages, kMessages);
BENCHMARK_CAPTURE(PrintNlohmann, settings, kSettings);
BENCHMARK_CAPTURE(PrintNlohmann, socket, kSocket);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // This first use of Doc builds all the documents before a benchmark runs. The sizes go to
  // stderr, leaving stdout to the results.
  for (int i = 0; i < 3; ++i) {
    std::fprintf(stderr, "document %d = %s (%zu bytes)\n", i, Doc(i).name, Doc(i).text.size());
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
