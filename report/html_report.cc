#include "report/html_report.h"

namespace quillfern {

std::string ReportPathFor(const std::string& scriptPath) {
  const std::size_t slash = scriptPath.find_last_of("/\\");
  const std::size_t dot = scriptPath.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return scriptPath + ".html";
  return scriptPath.substr(0, dot) + ".html";
}

std::string ReportHtml(const BatchResult&, const DrawResult*,
                       const std::string&) {
  return "<!DOCTYPE html>\n<html><body></body></html>\n";
}

bool WriteReport(const std::string&, const BatchResult&, const DrawResult*,
                 std::string* error) {
  if (error) *error = "the report is not available in this build";
  return false;
}

}  // namespace quillfern
