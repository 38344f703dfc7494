/*
 * Plays a video file by decoding one video stream and converting each frame that has come due to
 * RGBA for a texture. open() builds the demuxer and decoder held in Decoder, play() only raises a
 * flag, and update() does the work: it advances the clock, pulls a frame through next() and shows
 * it once the clock has reached its timestamp. A decoded frame that is not due yet waits in
 * Decoder for a later update. Packets of other streams, such as sound, are dropped.
 */
#include "platform/desktop/ffmpeg_video_player.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <vector>

namespace platform {

namespace {
std::string avError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}
}  // namespace

// Owns the FFmpeg objects through raw pointers that are null while no clip is open; the player's
// methods test `codec` to tell whether one is.
struct FfmpegVideoPlayer::Decoder {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwsContext* scale = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  int stream = -1;
  // Seconds per timestamp unit: with 1/90000, a timestamp of 180000 means 2.0 seconds.
  double timeBase = 0;
  double length = 0;
  // Frames per second, or 0 when the stream does not state it.
  double rate = 0;
  double time = 0;
  bool playing = false;
  bool pending = false;  // `frame` holds a decoded frame not shown yet
  bool ended = false;    // the decoder has no more frames
  // Counts across loops and is the number handed to frameReady; unlike `index`, rewind() does not
  // reset it.
  std::int64_t shown = 0;
  std::int64_t index = 0;  // frames shown in this pass through the clip
  std::shared_ptr<Texture2D> texture;
  std::string url;

  // Can run at any point, even after a half-finished open() or twice in a row: FFmpeg's free
  // functions accept null, and those given a pointer's address also clear it. sws_freeContext does
  // not, so `scale` is cleared by hand.
  void close() {
    sws_freeContext(scale);
    scale = nullptr;
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    stream = -1;
    playing = pending = ended = false;
  }
  ~Decoder() { close(); }

  // The next frame into `frame`: 1 got one, 0 the clip is over, < 0 an error.
  int next() {
    // Asks the decoder first and reads a packet only when it answers EAGAIN, because one packet
    // may yield no frame or several.
    for (;;) {
      const int got = avcodec_receive_frame(codec, frame);
      if (got == 0) return 1;
      if (got == AVERROR_EOF) return 0;
      if (got != AVERROR(EAGAIN)) return got;
      const int read = av_read_frame(format, packet);
      if (read == AVERROR_EOF) {
        // After this null packet the decoder hands out the frames it still holds, then reports
        // AVERROR_EOF, which ends the loop above.
        avcodec_send_packet(codec, nullptr);  // drain what the decoder holds
        continue;
      }
      if (read < 0) return read;
      int sent = 0;
      if (packet->stream_index == stream) sent = avcodec_send_packet(codec, packet);
      // Each packet read carries a reference that must be dropped here, whether or not it was
      // sent; the decoder keeps its own.
      av_packet_unref(packet);
      if (sent < 0 && sent != AVERROR(EAGAIN)) return sent;
    }
  }

  double frameTime() const {
    const std::int64_t pts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    if (pts != AV_NOPTS_VALUE) return static_cast<double>(pts) * timeBase;
    // Without any timestamp the position follows from the count: frame 50 at 25 frames per second
    // is due at 2.0 seconds.
    return rate > 0 ? static_cast<double>(index) / rate : 0;
  }

  // Into `target` at its size when one is set, else into the player's own texture.
  void show(Texture2D* target) {
    const int fw = frame->width, fh = frame->height;
    const bool toTarget = target && target->width() > 0 && target->height() > 0;
    const int w = toTarget ? target->width() : fw, h = toTarget ? target->height() : fh;
    // Reuses the context while sizes and format stay the same; otherwise the old one is freed and
    // a new one returned, so the result must be stored back.
    scale = sws_getCachedContext(scale, fw, fh, static_cast<AVPixelFormat>(frame->format), w, h, AV_PIX_FMT_RGBA,
                                 SWS_BILINEAR, nullptr, nullptr, nullptr);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    // The texture's rows run from the bottom up: write the picture upside down.
    std::uint8_t* dst[4] = {rgba.data() + static_cast<std::size_t>(h - 1) * w * 4, nullptr, nullptr, nullptr};
    // The negative stride walks up from the last row. For a 4 by 3 picture the rows land at byte
    // offsets 32, 16 and 0.
    int stride[4] = {-w * 4, 0, 0, 0};
    if (scale) sws_scale(scale, frame->data, frame->linesize, 0, fh, dst, stride);
    if (toTarget) {
      target->setPixels(w, h, std::move(rgba));
      return;
    }
    if (!texture) texture = std::make_shared<Texture2D>(0, 0);
    texture->setPixels(w, h, std::move(rgba));
  }

  bool rewind() {
    if (av_seek_frame(format, stream, 0, AVSEEK_FLAG_BACKWARD) < 0) return false;
    // A drained decoder takes no more packets until it is flushed, and frames buffered from the
    // old position must not appear after the seek.
    avcodec_flush_buffers(codec);
    pending = ended = false;
    index = 0;
    time = 0;
    return true;
  }
};

FfmpegVideoPlayer::FfmpegVideoPlayer() : d_(std::make_unique<Decoder>()) {
  // The player's errors go to errorReceived; FFmpeg's own lines on stderr would repeat them.
  av_log_set_level(AV_LOG_QUIET);
}
// Defined here because unique_ptr needs the complete Decoder type to delete it; the header only
// declares it.
FfmpegVideoPlayer::~FfmpegVideoPlayer() = default;

bool FfmpegVideoPlayer::open(const std::string& path) {
  d_->close();
  d_->url = path;
  // Closes before reporting, so a handler of errorReceived already finds the player without a
  // clip. The url stays set to the path that failed.
  auto fail = [&](const std::string& what, int code) {
    d_->close();
    errorReceived.invoke(what + " " + path + ": " + avError(code));
    return false;
  };
  int r = avformat_open_input(&d_->format, path.c_str(), nullptr, nullptr);
  if (r < 0) return fail("cannot open", r);
  if ((r = avformat_find_stream_info(d_->format, nullptr)) < 0) return fail("cannot read", r);
  const AVCodec* codec = nullptr;
  d_->stream = av_find_best_stream(d_->format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  // A negative stream index is itself the error code; a stream found without a decoder needs a
  // code of its own.
  if (d_->stream < 0 || !codec)
    return fail("no video stream in", d_->stream < 0 ? d_->stream : AVERROR_DECODER_NOT_FOUND);
  AVStream* st = d_->format->streams[d_->stream];
  d_->codec = avcodec_alloc_context3(codec);
  if (!d_->codec) return fail("no decoder for", AVERROR(ENOMEM));
  if ((r = avcodec_parameters_to_context(d_->codec, st->codecpar)) < 0) return fail("bad stream in", r);
  if ((r = avcodec_open2(d_->codec, codec, nullptr)) < 0) return fail("cannot decode", r);
  d_->packet = av_packet_alloc();
  d_->frame = av_frame_alloc();
  d_->timeBase = av_q2d(st->time_base);
  // A zero denominator means the rate is unknown; dividing 0 by 0 would put NaN into the frame
  // times.
  d_->rate = st->avg_frame_rate.den ? av_q2d(st->avg_frame_rate) : 0;
  // The stream counts its duration in its own time base, the container in units of AV_TIME_BASE
  // (microseconds): 12500000 there gives 12.5 seconds.
  if (st->duration != AV_NOPTS_VALUE)
    d_->length = static_cast<double>(st->duration) * d_->timeBase;
  else if (d_->format->duration != AV_NOPTS_VALUE)
    d_->length = static_cast<double>(d_->format->duration) / AV_TIME_BASE;
  return true;
}

void FfmpegVideoPlayer::play() {
  if (d_->codec) d_->playing = true;
}

void FfmpegVideoPlayer::stop() {
  if (!d_->codec) return;
  d_->playing = false;
  // Puts the clock back to 0 so the next play() starts from the beginning; the texture keeps the
  // last picture shown.
  d_->rewind();
}

bool FfmpegVideoPlayer::isPlaying() const { return d_->playing; }
double FfmpegVideoPlayer::time() const { return d_->time; }
double FfmpegVideoPlayer::length() const { return d_->length; }
double FfmpegVideoPlayer::frameRate() const { return d_->rate; }
std::int64_t FfmpegVideoPlayer::framesShown() const { return d_->shown; }
std::string FfmpegVideoPlayer::url() const { return d_->url; }
// With no target texture this is null until the first frame has been shown.
std::shared_ptr<Texture2D> FfmpegVideoPlayer::texture() const { return targetTexture ? targetTexture : d_->texture; }

void FfmpegVideoPlayer::update(double deltaSeconds) {
  Decoder& d = *d_;
  if (!d.playing || !d.codec) return;
  d.time += deltaSeconds;
  // A bound on the frames one update may show, so a long pause cannot stall a frame.
  for (int guard = 0; guard < 1000; ++guard) {
    if (!d.pending && !d.ended) {
      const int got = d.next();
      if (got < 0) {
        d.playing = false;
        errorReceived.invoke("video stream broke: " + avError(got));
        return;
      }
      if (got == 0)
        d.ended = true;
      else
        d.pending = true;
    }
    if (d.pending) {
      // The frame stays pending for a later update. At 25 frames per second, a first update of
      // 0.05 seconds shows the frames at 0 and 0.04, then returns here holding the one at 0.08.
      if (d.frameTime() > d.time) return;
      d.show(targetTexture.get());
      d.pending = false;
      ++d.index;
      ++d.shown;
      frameReady.invoke(d.shown);
      continue;
    }
    // The clip is over.
    loopPointReached.invoke();
    // Tested after loopPointReached, so a handler can still switch looping on or off. A successful
    // rewind sets the clock to 0, and the loop goes on with the first frame of the new pass in
    // this same update.
    if (!isLooping || !d.rewind()) {
      d.playing = false;
      return;
    }
  }
}

}  // namespace platform
