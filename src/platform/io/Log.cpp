/*
 * Swaps spdlog's default logger for a coloured one on standard error, carrying over the level the
 * previous logger was set to.
 */
#include "platform/io/Log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <memory>

namespace camp {

void LogToStandardError() {
    auto previous = spdlog::default_logger();
    auto logger =
        std::make_shared<spdlog::logger>("camp", std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
    logger->set_level(previous->level());
    spdlog::set_default_logger(std::move(logger));
}

}  // namespace camp
