/*
 * Builds the desktop's services in the order they need each other, wires their callbacks together
 * and publishes them as one record of plain pointers through install. The engine comes before the
 * web client and the copier because both take its frame wake. Warnings and engine failures are
 * routed to the log sink, and host messages to the engine. Teardown starts with the engine and
 * withdraws the record before it frees the services reset after it.
 */
#include "platform/desktop/desktop_platform.h"

#include "platform/platform.h"

#include <iostream>
#include <stdexcept>

namespace platform {

DesktopPlatform::DesktopPlatform(DesktopPlatformConfig config) : device_(std::move(config.device)) {
  // Checked before anything is built, since the folder created below and the default private
  // folder both come from this path.
  if (device_.persistentDataPath.empty())
    throw std::invalid_argument("desktop platform: the persistent data folder is not set");
  log_ = config.logStream ? std::make_unique<ConsoleLogSink>(*config.logStream) : std::make_unique<ConsoleLogSink>();
  if (!config.logFile.empty()) log_->openLogFile(config.logFile);

  files_ = std::make_unique<DesktopFileSystem>();
  files_->createDirectories(device_.persistentDataPath);
  // The engine first, so the threads that work for the main thread can wake its frame loop.
  std::unique_ptr<Clock> clock = config.clock ? std::move(config.clock) : std::make_unique<RealClock>();
  engine_ = std::make_unique<Engine>(std::move(clock), config.frameRate);
  CurlWebClientOptions webOptions;
  webOptions.wake = engine_->frameWake();
  web_ = std::make_unique<CurlWebClient>(*files_, config.packagedContentFolder, std::move(webOptions));
  copier_ = std::make_unique<ThreadFileCopier>(*files_, engine_->frameWake());

  // With no private folder set and a data path of "/tmp/p", the files are "/tmp/p/prefs.dat" and
  // "/tmp/p/credentials".
  const std::string privateFolder = config.privateFolder.empty() ? device_.persistentDataPath : config.privateFolder;
  // The callbacks below keep this bare pointer. It stays valid for them because log_ is declared
  // before their holders and is therefore destroyed after them.
  ConsoleLogSink* log = log_.get();
  prefs_ = std::make_unique<FilePreferences>(
      privateFolder + "/prefs.dat", [log](const std::string& message) { log->write(LogLevel::Warning, message); });
  credentials_ = std::make_unique<FileCredentialStore>(privateFolder + "/credentials");

  engine_->setScreenSize(device_.screenWidth, device_.screenHeight);
  Engine* engine = engine_.get();
  android_ = std::make_unique<StandInAndroidHost>(
      [engine](const std::string& target, const std::string& method, const std::string& text) {
        engine->postMessage(target, method, text);
      });

  // Engine-level failures belong in the shell's log, not on a bare stderr.
  engine_->setTaskErrorHandler([log](const std::string& where, const std::string& what) {
    log->write(LogLevel::Exception, where + ": " + what);
  });
  engine_->setCallbackErrorHandler([log](const std::string& where, const std::string& what) {
    log->write(LogLevel::Exception, where + ": " + what);
  });
  engine_->setUndeliveredMessageHandler([log](const PostedMessage& m, const std::string& reason) {
    log->write(LogLevel::Warning, "message " + m.method + " to '" + m.target + "' not delivered: " + reason);
  });

  sdk_ = std::make_unique<DesktopSdk>();
  // Installed last, once every object exists. The record only borrows, and sdk_ fills three of its
  // roles.
  install(Services{.engine = engine_.get(),
                   .web = web_.get(),
                   .files = files_.get(),
                   .device = &device_,
                   .prefs = prefs_.get(),
                   .credentials = credentials_.get(),
                   .android = android_.get(),
                   .meta = &meta_,
                   .log = log_.get(),
                   .crashReporter = sdk_.get(),
                   .tapdb = sdk_.get(),
                   .attribution = sdk_.get(),
                   .bundles = &bundles_,
                   .arabic = &arabic_,
                   .copier = copier_.get(),
                   .audio = &audio_,
                   .video = &video_});
}

// The empty record goes in before the remaining resets, so no installed pointer refers to a
// service already freed. The web client and the copier go before files_, which they were given by
// reference.
DesktopPlatform::~DesktopPlatform() {
  // The engine first: its objects' destroy callbacks may still use the other services.
  engine_.reset();
  install(Services{});
  sdk_.reset();
  android_.reset();
  web_.reset();
  copier_.reset();
}

}  // namespace platform
