// FFmpeg, loaded the first time music is decoded rather than with the program: its libraries
// and the many codec libraries they pull in would otherwise all be loaded and bound before
// the window can even be made. The decoders call FFmpeg through the table `ffmpeg()`, once
// `ffmpeg_absent()` has said the libraries are there.
#pragma once
#include <array>
#include <optional>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace son {

// The functions the decoders use, each with the library that holds it.
#define SON_FONCTIONS_FFMPEG(F)                                                                 \
  F(avutil, av_channel_layout_compare)                                                           \
  F(avutil, av_channel_layout_copy)                                                              \
  F(avutil, av_channel_layout_default)                                                           \
  F(avutil, av_channel_layout_uninit)                                                            \
  F(avutil, av_frame_alloc)                                                                      \
  F(avutil, av_frame_free)                                                                       \
  F(avutil, av_frame_move_ref)                                                                   \
  F(avutil, av_frame_unref)                                                                      \
  F(avutil, av_free)                                                                             \
  F(avutil, av_freep)                                                                            \
  F(avutil, av_log_set_level)                                                                    \
  F(avutil, av_malloc)                                                                           \
  F(avutil, av_rescale_q)                                                                        \
  F(avutil, av_rescale_q_rnd)                                                                    \
  F(avutil, av_rescale_rnd)                                                                      \
  F(avutil, av_strerror)                                                                         \
  F(avcodec, av_packet_alloc)                                                                    \
  F(avcodec, av_packet_free)                                                                     \
  F(avcodec, av_packet_get_side_data)                                                            \
  F(avcodec, av_packet_unref)                                                                    \
  F(avcodec, avcodec_alloc_context3)                                                             \
  F(avcodec, avcodec_descriptor_get)                                                             \
  F(avcodec, avcodec_find_decoder)                                                               \
  F(avcodec, avcodec_flush_buffers)                                                              \
  F(avcodec, avcodec_free_context)                                                               \
  F(avcodec, avcodec_open2)                                                                      \
  F(avcodec, avcodec_parameters_to_context)                                                      \
  F(avcodec, avcodec_receive_frame)                                                              \
  F(avcodec, avcodec_send_packet)                                                                \
  F(avformat, av_find_best_stream)                                                               \
  F(avformat, av_read_frame)                                                                     \
  F(avformat, avformat_alloc_context)                                                            \
  F(avformat, avformat_close_input)                                                              \
  F(avformat, avformat_find_stream_info)                                                         \
  F(avformat, avformat_open_input)                                                               \
  F(avformat, avformat_seek_file)                                                                \
  F(avformat, avio_alloc_context)                                                                \
  F(avformat, avio_context_free)                                                                 \
  F(swresample, swr_alloc_set_opts2)                                                             \
  F(swresample, swr_convert)                                                                     \
  F(swresample, swr_free)                                                                        \
  F(swresample, swr_get_delay)                                                                   \
  F(swresample, swr_get_out_samples)                                                             \
  F(swresample, swr_init)

struct Ffmpeg {
#define SON_CHAMP_FFMPEG(bibliotheque, nom) decltype(&::nom) nom = nullptr;
  SON_FONCTIONS_FFMPEG(SON_CHAMP_FFMPEG)
#undef SON_CHAMP_FFMPEG
};

// The files of the four libraries, in loading order: avutil, swresample, avcodec, avformat.
using FichiersFfmpeg = std::array<std::string, 4>;

// The sonames of the headers the program was built with: a library of another, incompatible
// version is never picked.
FichiersFfmpeg fichiers_ffmpeg();

// Loads `fichiers` and fills `table`: null when every function was found, else the French
// text of what is missing. The libraries loaded stay loaded until the process ends.
std::optional<std::string> charger_ffmpeg(const FichiersFfmpeg& fichiers, Ffmpeg& table);

// Loads the libraries the first time it is called (from any thread; later calls wait for the
// first): null when they are there, else the French text of what is missing.
const std::string* ffmpeg_absent();

// The loaded functions. Only after `ffmpeg_absent()` answered null.
const Ffmpeg& ffmpeg();

}  // namespace son
