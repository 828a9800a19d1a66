// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// FFmpeg, aubio, FluidSynth, PocketSphinx and libzip for the trainer, loaded
// on their first use instead of with the program. Linked the usual way, they
// and the codec, network, disc, linear-algebra and compression libraries they
// pull in are mapped, relocated and initialised before main(), and the
// window waits for them; nothing on the way to the first picture decodes,
// analyses, renders, recognises or packs a file. Each function the program
// calls is defined here and forwards to the library's own, looked up once.
// The definitions are hidden, so the libraries, once loaded, still call one
// another and not these.
#include "app/optionallibrary.h"
#include "main/lazylibraries.h"

#pragma GCC visibility push(hidden)
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
#include <aubio/aubio.h>
#include <fluidsynth.h>
#include <pocketsphinx.h>
#include <sphinxbase/err.h>
// Its declarations ask for default visibility: these stay hidden too.
#define ZIP_EXTERN
#include <zip.h>
}

namespace {

using orvalen::LazyLibraries;

// The FFmpeg the program was built against, by its sonames.
void *ffmpegSymbol(const char *name)
{
    // A function-local static, so the object is built on the first call to ffmpegSymbol rather
    // than at program start, and C++ builds it exactly once even when several threads call at the
    // same moment. Each soname takes its major number from the header the program was compiled
    // against: a LIBAVCODEC_VERSION_MAJOR of N yields "libavcodec.so.N". The four names cover the
    // four FFmpeg libraries whose functions are forwarded below, so one group serves libavformat,
    // libavcodec, libavutil and libswresample alike.
    static const LazyLibraries ffmpeg("FFmpeg loaded", "FFmpeg",
                                      {"libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
                                       "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
                                       "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
                                       "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR)});
    // Reached once per forwarder, from inside that forwarder's own static initialiser, so later
    // calls to the same FFmpeg function go straight to the cached address and never come back
    // here.
    return ffmpeg.symbol(name);
}

// Same pattern as ffmpegSymbol, for the single aubio library; whichever aubio forwarder runs first
// builds the object.
void *aubioSymbol(const char *name)
{
    // One soname, written out with its major version 5 rather than taken from a version macro in
    // aubio's headers.
    static const LazyLibraries aubio("aubio loaded", "libaubio5", {"libaubio.so.5"});
    // Hands the name to the aubio group and returns the address it finds; the caller casts it to
    // the forwarded function's type.
    return aubio.symbol(name);
}

// Lookup for the FluidSynth forwarders, built on first use like the two above.
void *fluidSynthSymbol(const char *name)
{
    // The library's soname runs one ahead of its API version (3 for 2.x).
    static const LazyLibraries fluidSynth("FluidSynth loaded", "libfluidsynth3", {"libfluidsynth.so.3"});
    // Returns the address for name from the FluidSynth group; called once per FluidSynth
    // forwarder.
    return fluidSynth.symbol(name);
}

// Unlike the three lookups above, the PocketSphinx group is reached through an accessor that
// returns it by reference. This lets pocketSphinxSymbol and orvalen_lazy_library_missing share one
// instance; a static in each of them would make two objects for the same libraries.
const LazyLibraries &pocketSphinx()
{
    // Two sonames in one group: the sphinxbase functions forwarded below (err_set_logfp,
    // cmd_ln_parse_r, cmd_ln_free_r) are looked up through this group, just as the ps_ functions
    // are.
    static const LazyLibraries pocketSphinx("PocketSphinx loaded", "libpocketsphinx3",
                                            {"libpocketsphinx.so.3", "libsphinxbase.so.3"});
    // The reference is to an object of static storage duration, so it stays valid until static
    // destruction at exit.
    return pocketSphinx;
}

// Gives PocketSphinx the same shape as ffmpegSymbol, a name in and an address out, which is what
// ORVALEN_LAZY expects of its lookup.
void *pocketSphinxSymbol(const char *name)
{
    // Goes through the shared accessor, so the first sphinx call builds the same object that the
    // missing-library query reads.
    return pocketSphinx().symbol(name);
}

// Shared accessor for libzip, for the same reason as pocketSphinx(): the Zip case of the
// missing-library query and the zip forwarders must see one object.
const LazyLibraries &libzip()
{
    // One soname for libzip, written out with its major version 4.
    static const LazyLibraries zip("libzip loaded", "libzip4", {"libzip.so.4"});
    // Static storage, so the reference outlives every call.
    return zip;
}

// The lookup ORVALEN_ZIP passes to ORVALEN_LAZY.
void *zipSymbol(const char *name)
{
    // Builds the libzip group on the first call if the missing-library query has not already done
    // so.
    return libzip().symbol(name);
}

} // namespace

// What orvalen::missingLibrary asks.
extern "C" const char *orvalen_lazy_library_missing(int which)
{
    // The caller's int is converted straight to the enum. Only SpeechRecognition and Zip have a
    // case, so FFmpeg, aubio and FluidSynth are never reported through this function.
    switch (orvalen::OptionalLibrary(which)) {
    case orvalen::OptionalLibrary::SpeechRecognition:
        // If no sphinx function has been called yet, asking builds the PocketSphinx object here,
        // the same first-use construction a symbol lookup would trigger.
        return pocketSphinx().missing();
    case orvalen::OptionalLibrary::Zip:
        // Likewise for libzip: the query and a later zip_open share the object built by whichever
        // comes first.
        return libzip().missing();
    }
    // There is no default case, so any other value, including one outside the enum's named values,
    // falls out of the switch and yields a null pointer.
    return nullptr;
}

// One forwarder: the real function, looked up on the first call.
#define ORVALEN_LAZY(lookup, ret, name, params, args)                                                                  \
    ret name params                                                                                                    \
    {                                                                                                                  \
        static const auto real = reinterpret_cast<decltype(&name)>(lookup(#name));                                     \
        return real args;                                                                                              \
    }
// Each wrapper fixes which lookup a forwarder uses and passes the rest to ORVALEN_LAZY as ret,
// name, params and args. The body defines the function under the library's own C name, takes its
// pointer type from decltype(&name) and searches by #name, the same spelling. A signature that
// differs from the header's fails to compile, because two extern "C" functions cannot share a
// name. A first avcodec_open2 call runs ffmpegSymbol("avcodec_open2") once and, if no FFmpeg
// function ran before, builds the FFmpeg group.
#define ORVALEN_FFMPEG(...) ORVALEN_LAZY(ffmpegSymbol, __VA_ARGS__)
// aubio forwarders: the first of them to run builds the aubio group.
#define ORVALEN_AUBIO(...) ORVALEN_LAZY(aubioSymbol, __VA_ARGS__)
// FluidSynth forwarders, all going through fluidSynthSymbol.
#define ORVALEN_FLUID(...) ORVALEN_LAZY(fluidSynthSymbol, __VA_ARGS__)
// The sphinxbase functions use this macro too, since they are found in the same two-library group
// as PocketSphinx.
#define ORVALEN_SPHINX(...) ORVALEN_LAZY(pocketSphinxSymbol, __VA_ARGS__)
// libzip forwarders: a call such as zip_open builds the libzip group unless the missing-library
// query has already built it.
#define ORVALEN_ZIP(...) ORVALEN_LAZY(zipSymbol, __VA_ARGS__)

extern "C" {
// libavformat
ORVALEN_FFMPEG(int, avformat_open_input,
               (AVFormatContext * *ps, const char *url, const AVInputFormat *fmt, AVDictionary **options),
               (ps, url, fmt, options))
ORVALEN_FFMPEG(int, avformat_find_stream_info, (AVFormatContext * ic, AVDictionary **options), (ic, options))
ORVALEN_FFMPEG(void, avformat_close_input, (AVFormatContext * *s), (s))
ORVALEN_FFMPEG(int, av_find_best_stream,
               (AVFormatContext * ic, enum AVMediaType type, int wanted, int related, const AVCodec **decoder,
                int flags),
               (ic, type, wanted, related, decoder, flags))
ORVALEN_FFMPEG(int, av_read_frame, (AVFormatContext * s, AVPacket *pkt), (s, pkt))
ORVALEN_FFMPEG(int, av_seek_frame, (AVFormatContext * s, int stream, int64_t timestamp, int flags),
               (s, stream, timestamp, flags))
ORVALEN_FFMPEG(int, avformat_seek_file,
               (AVFormatContext * s, int stream, int64_t min_ts, int64_t ts, int64_t max_ts, int flags),
               (s, stream, min_ts, ts, max_ts, flags))
// libavcodec
ORVALEN_FFMPEG(const AVCodec *, avcodec_find_decoder, (enum AVCodecID id), (id))
ORVALEN_FFMPEG(const char *, avcodec_get_name, (enum AVCodecID id), (id))
ORVALEN_FFMPEG(AVCodecContext *, avcodec_alloc_context3, (const AVCodec *codec), (codec))
ORVALEN_FFMPEG(void, avcodec_free_context, (AVCodecContext * *avctx), (avctx))
ORVALEN_FFMPEG(int, avcodec_parameters_to_context, (AVCodecContext * codec, const AVCodecParameters *par), (codec, par))
ORVALEN_FFMPEG(int, avcodec_open2, (AVCodecContext * avctx, const AVCodec *codec, AVDictionary **options),
               (avctx, codec, options))
ORVALEN_FFMPEG(int, avcodec_send_packet, (AVCodecContext * avctx, const AVPacket *avpkt), (avctx, avpkt))
ORVALEN_FFMPEG(int, avcodec_receive_frame, (AVCodecContext * avctx, AVFrame *frame), (avctx, frame))
ORVALEN_FFMPEG(void, avcodec_flush_buffers, (AVCodecContext * avctx), (avctx))
ORVALEN_FFMPEG(AVPacket *, av_packet_alloc, (void), ())
ORVALEN_FFMPEG(void, av_packet_free, (AVPacket * *pkt), (pkt))
ORVALEN_FFMPEG(void, av_packet_unref, (AVPacket * pkt), (pkt))
ORVALEN_FFMPEG(uint8_t *, av_packet_get_side_data, (const AVPacket *pkt, enum AVPacketSideDataType type, size_t *size),
               (pkt, type, size))
ORVALEN_FFMPEG(void, av_packet_free_side_data, (AVPacket * pkt), (pkt))
// libavutil
ORVALEN_FFMPEG(int64_t, av_rescale_q, (int64_t a, AVRational bq, AVRational cq), (a, bq, cq))
ORVALEN_FFMPEG(AVFrame *, av_frame_alloc, (void), ())
ORVALEN_FFMPEG(void, av_frame_free, (AVFrame * *frame), (frame))
ORVALEN_FFMPEG(void, av_frame_unref, (AVFrame * frame), (frame))
ORVALEN_FFMPEG(void, av_channel_layout_default, (AVChannelLayout * layout, int channels), (layout, channels))
ORVALEN_FFMPEG(int, av_channel_layout_copy, (AVChannelLayout * dst, const AVChannelLayout *src), (dst, src))
ORVALEN_FFMPEG(void, av_channel_layout_uninit, (AVChannelLayout * layout), (layout))
ORVALEN_FFMPEG(int, av_dict_set, (AVDictionary * *pm, const char *key, const char *value, int flags),
               (pm, key, value, flags))
ORVALEN_FFMPEG(void, av_dict_free, (AVDictionary * *m), (m))
ORVALEN_FFMPEG(int, av_strerror, (int errnum, char *errbuf, size_t size), (errnum, errbuf, size))
ORVALEN_FFMPEG(void, av_log_set_callback, (void (*callback)(void *, int, const char *, va_list)), (callback))
ORVALEN_FFMPEG(int, av_log_format_line2,
               (void *ptr, int level, const char *fmt, va_list vl, char *line, int size, int *prefix),
               (ptr, level, fmt, vl, line, size, prefix))
// libswresample
ORVALEN_FFMPEG(int, swr_alloc_set_opts2,
               (SwrContext * *ps, AVChannelLayout *out_layout, enum AVSampleFormat out_format, int out_rate,
                AVChannelLayout *in_layout, enum AVSampleFormat in_format, int in_rate, int log_offset, void *log_ctx),
               (ps, out_layout, out_format, out_rate, in_layout, in_format, in_rate, log_offset, log_ctx))
ORVALEN_FFMPEG(int, swr_init, (SwrContext * s), (s))
ORVALEN_FFMPEG(void, swr_free, (SwrContext * *s), (s))
ORVALEN_FFMPEG(int, swr_convert, (SwrContext * s, uint8_t **out, int out_count, const uint8_t **in, int in_count),
               (s, out, out_count, in, in_count))
ORVALEN_FFMPEG(int, swr_get_out_samples, (SwrContext * s, int in_samples), (s, in_samples))
// aubio
ORVALEN_AUBIO(fvec_t *, new_fvec, (uint_t length), (length))
ORVALEN_AUBIO(void, del_fvec, (fvec_t * s), (s))
ORVALEN_AUBIO(cvec_t *, new_cvec, (uint_t length), (length))
ORVALEN_AUBIO(void, del_cvec, (cvec_t * s), (s))
ORVALEN_AUBIO(aubio_pvoc_t *, new_aubio_pvoc, (uint_t win, uint_t hop), (win, hop))
ORVALEN_AUBIO(void, del_aubio_pvoc, (aubio_pvoc_t * pv), (pv))
ORVALEN_AUBIO(void, aubio_pvoc_do, (aubio_pvoc_t * pv, const fvec_t *in, cvec_t *grain), (pv, in, grain))
ORVALEN_AUBIO(aubio_mfcc_t *, new_aubio_mfcc, (uint_t size, uint_t filters, uint_t coeffs, uint_t rate),
              (size, filters, coeffs, rate))
ORVALEN_AUBIO(void, del_aubio_mfcc, (aubio_mfcc_t * mf), (mf))
ORVALEN_AUBIO(void, aubio_mfcc_do, (aubio_mfcc_t * mf, const cvec_t *in, fvec_t *out), (mf, in, out))
ORVALEN_AUBIO(aubio_pitch_t *, new_aubio_pitch, (const char_t *method, uint_t size, uint_t hop, uint_t rate),
              (method, size, hop, rate))
ORVALEN_AUBIO(void, del_aubio_pitch, (aubio_pitch_t * o), (o))
ORVALEN_AUBIO(void, aubio_pitch_do, (aubio_pitch_t * o, const fvec_t *in, fvec_t *out), (o, in, out))
ORVALEN_AUBIO(smpl_t, aubio_pitch_get_confidence, (aubio_pitch_t * o), (o))
ORVALEN_AUBIO(uint_t, aubio_pitch_set_silence, (aubio_pitch_t * o, smpl_t silence), (o, silence))
ORVALEN_AUBIO(uint_t, aubio_pitch_set_unit, (aubio_pitch_t * o, const char_t *mode), (o, mode))
// FluidSynth
ORVALEN_FLUID(fluid_log_function_t, fluid_set_log_function, (int level, fluid_log_function_t fun, void *data),
              (level, fun, data))
ORVALEN_FLUID(int, fluid_is_midifile, (const char *filename), (filename))
ORVALEN_FLUID(fluid_settings_t *, new_fluid_settings, (void), ())
ORVALEN_FLUID(void, delete_fluid_settings, (fluid_settings_t * settings), (settings))
ORVALEN_FLUID(int, fluid_settings_setint, (fluid_settings_t * settings, const char *name, int val),
              (settings, name, val))
ORVALEN_FLUID(int, fluid_settings_setnum, (fluid_settings_t * settings, const char *name, double val),
              (settings, name, val))
ORVALEN_FLUID(int, fluid_settings_setstr, (fluid_settings_t * settings, const char *name, const char *str),
              (settings, name, str))
ORVALEN_FLUID(fluid_synth_t *, new_fluid_synth, (fluid_settings_t * settings), (settings))
ORVALEN_FLUID(void, delete_fluid_synth, (fluid_synth_t * synth), (synth))
ORVALEN_FLUID(int, fluid_synth_sfload, (fluid_synth_t * synth, const char *filename, int reset),
              (synth, filename, reset))
ORVALEN_FLUID(int, fluid_synth_write_s16,
              (fluid_synth_t * synth, int len, void *lout, int loff, int lincr, void *rout, int roff, int rincr),
              (synth, len, lout, loff, lincr, rout, roff, rincr))
ORVALEN_FLUID(fluid_player_t *, new_fluid_player, (fluid_synth_t * synth), (synth))
ORVALEN_FLUID(void, delete_fluid_player, (fluid_player_t * player), (player))
ORVALEN_FLUID(int, fluid_player_add, (fluid_player_t * player, const char *midifile), (player, midifile))
ORVALEN_FLUID(int, fluid_player_play, (fluid_player_t * player), (player))
ORVALEN_FLUID(int, fluid_player_stop, (fluid_player_t * player), (player))
ORVALEN_FLUID(int, fluid_player_get_status, (fluid_player_t * player), (player))
ORVALEN_FLUID(int, fluid_player_get_current_tick, (fluid_player_t * player), (player))
ORVALEN_FLUID(int, fluid_player_get_total_ticks, (fluid_player_t * player), (player))
// PocketSphinx (with the sphinxbase it is built on)
ORVALEN_SPHINX(void, err_set_logfp, (FILE * stream), (stream))
ORVALEN_SPHINX(arg_t const *, ps_args, (void), ())
ORVALEN_SPHINX(cmd_ln_t *, cmd_ln_parse_r,
               (cmd_ln_t * inout_cmdln, arg_t const *defn, int32 argc, char *argv[], int32 strict),
               (inout_cmdln, defn, argc, argv, strict))
ORVALEN_SPHINX(int, cmd_ln_free_r, (cmd_ln_t * cmdln), (cmdln))
ORVALEN_SPHINX(ps_decoder_t *, ps_init, (cmd_ln_t * config), (config))
ORVALEN_SPHINX(int, ps_free, (ps_decoder_t * ps), (ps))
ORVALEN_SPHINX(int, ps_start_utt, (ps_decoder_t * ps), (ps))
ORVALEN_SPHINX(int, ps_process_raw,
               (ps_decoder_t * ps, int16 const *data, size_t n_samples, int no_search, int full_utt),
               (ps, data, n_samples, no_search, full_utt))
ORVALEN_SPHINX(int, ps_end_utt, (ps_decoder_t * ps), (ps))
ORVALEN_SPHINX(ps_seg_t *, ps_seg_iter, (ps_decoder_t * ps), (ps))
ORVALEN_SPHINX(ps_seg_t *, ps_seg_next, (ps_seg_t * seg), (seg))
ORVALEN_SPHINX(char const *, ps_seg_word, (ps_seg_t * seg), (seg))
ORVALEN_SPHINX(void, ps_seg_frames, (ps_seg_t * seg, int *out_sf, int *out_ef), (seg, out_sf, out_ef))
// libzip
ORVALEN_ZIP(zip_t *, zip_open, (const char *path, int flags, int *errorp), (path, flags, errorp))
ORVALEN_ZIP(int, zip_close, (zip_t * archive), (archive))
ORVALEN_ZIP(void, zip_discard, (zip_t * archive), (archive))
ORVALEN_ZIP(const char *, zip_strerror, (zip_t * archive), (archive))
ORVALEN_ZIP(zip_error_t *, zip_get_error, (zip_t * archive), (archive))
ORVALEN_ZIP(int, zip_error_code_zip, (const zip_error_t *error), (error))
ORVALEN_ZIP(void, zip_error_init_with_code, (zip_error_t * error, int ze), (error, ze))
ORVALEN_ZIP(const char *, zip_error_strerror, (zip_error_t * error), (error))
ORVALEN_ZIP(void, zip_error_fini, (zip_error_t * error), (error))
ORVALEN_ZIP(int, zip_register_progress_callback_with_state,
            (zip_t * archive, double precision, zip_progress_callback callback, void (*ud_free)(void *), void *ud),
            (archive, precision, callback, ud_free, ud))
ORVALEN_ZIP(int, zip_register_cancel_callback_with_state,
            (zip_t * archive, zip_cancel_callback callback, void (*ud_free)(void *), void *ud),
            (archive, callback, ud_free, ud))
ORVALEN_ZIP(zip_source_t *, zip_source_file, (zip_t * archive, const char *fname, zip_uint64_t start, zip_int64_t len),
            (archive, fname, start, len))
ORVALEN_ZIP(void, zip_source_free, (zip_source_t * source), (source))
ORVALEN_ZIP(zip_int64_t, zip_file_add, (zip_t * archive, const char *name, zip_source_t *source, zip_flags_t flags),
            (archive, name, source, flags))
ORVALEN_ZIP(int, zip_set_file_compression,
            (zip_t * archive, zip_uint64_t index, zip_int32_t comp, zip_uint32_t comp_flags),
            (archive, index, comp, comp_flags))
}
#pragma GCC visibility pop
