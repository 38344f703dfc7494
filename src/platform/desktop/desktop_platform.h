// The whole desktop platform in one object: engine, web client, file copier, files, device facts,
// preferences, credential store, Android host stand-in, build meta data, log sink and the
// recording stand-ins of the outside SDKs, the bundle file format and the Arabic shaper.
//
// Constructing it installs its services (platform::install); destroying it uninstalls them.
// The runner builds one from its command line, tests build one over a temporary folder with
// a manual clock. Host messages of the stand-in reach the engine's postMessage, so they are
// delivered on the main thread at the start of a frame.
#pragma once

#include "platform/build_meta.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/desktop/asset_bundle_file.h"
#include "platform/desktop/console_log_sink.h"
#include "platform/desktop/curl_web_client.h"
#include "platform/desktop/desktop_sdk.h"
#include "platform/desktop/desktop_file_system.h"
#include "platform/desktop/file_credential_store.h"
#include "platform/desktop/file_preferences.h"
#include "platform/desktop/ffmpeg_video_player.h"
#include "platform/desktop/fribidi_shaper.h"
#include "platform/desktop/sndfile_decoder.h"
#include "platform/desktop/stand_in_android_host.h"
#include "platform/desktop/thread_file_copier.h"

#include <iosfwd>
#include <memory>
#include <string>

namespace platform {

struct DesktopPlatformConfig {
  DeviceInfo device;                  // persistentDataPath and streamingAssetsPath must be set
  std::string packagedContentFolder;  // the folder behind the packaged-content URL
  std::unique_ptr<Clock> clock;       // default: a RealClock
  double frameRate = 30;
  std::ostream* logStream = nullptr;  // default: std::cerr
  std::string logFile;                // also append the log here when set
  // Preferences and secrets live under this folder (default: persistentDataPath).
  std::string privateFolder;
};

class DesktopPlatform {
 public:
  explicit DesktopPlatform(DesktopPlatformConfig config);
  ~DesktopPlatform();
  DesktopPlatform(const DesktopPlatform&) = delete;
  DesktopPlatform& operator=(const DesktopPlatform&) = delete;

  Engine& engine() { return *engine_; }
  DesktopFileSystem& files() { return *files_; }
  CurlWebClient& web() { return *web_; }
  ThreadFileCopier& copier() { return *copier_; }
  DeviceInfo& device() { return device_; }
  FilePreferences& prefs() { return *prefs_; }
  FileCredentialStore& credentials() { return *credentials_; }
  StandInAndroidHost& android() { return *android_; }
  BuildMeta& meta() { return meta_; }
  ConsoleLogSink& log() { return *log_; }
  DesktopSdk& sdk() { return *sdk_; }

 private:
  DeviceInfo device_;
  BuildMeta meta_;
  std::unique_ptr<ConsoleLogSink> log_;
  std::unique_ptr<DesktopFileSystem> files_;
  std::unique_ptr<CurlWebClient> web_;
  std::unique_ptr<ThreadFileCopier> copier_;
  std::unique_ptr<FilePreferences> prefs_;
  std::unique_ptr<FileCredentialStore> credentials_;
  std::unique_ptr<StandInAndroidHost> android_;
  std::unique_ptr<DesktopSdk> sdk_;
  AssetBundleFileFormat bundles_;
  FribidiShaper arabic_;
  SndfileDecoder audio_;
  FfmpegVideoPlayerFactory video_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace platform
