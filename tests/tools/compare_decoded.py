#!/usr/bin/env python3
"""Compares the 4:2:2 frames tavrin-grab streamed with the frames ffmpeg
decodes from the same file, in LAYOUT: yuv420p or yuvj420p, where picture
row r takes the chroma of row r / 2, as the sink converts 4:2:0, or yuv422p.
The same number of frames, and each frame close to ffmpeg's. Chroma rows are
half the width, rounded up for an odd one. TOLERANCE is either a number of
steps that no luma or chroma byte may lie further from ffmpeg's, or a bound
such as 45dB that each frame's luma and its chroma must each reach in PSNR
(for decoders that round otherwise, as with 10 bits).
Usage: compare_decoded.py GOT_YUV422P REFERENCE WIDTH HEIGHT TOLERANCE LAYOUT"""
import math
import sys


def psnr(got, reference):
    if got == reference:
        return math.inf
    error = sum((a - b) ** 2 for a, b in zip(got, reference)) / len(got)
    return 10 * math.log10(255 * 255 / error)


def steps(got, reference):
    return 0 if got == reference else max(abs(a - b) for a, b in zip(got, reference))


def main():
    got_path, reference_path, width, height, tolerance, layout = sys.argv[1:7]
    width, height = int(width), int(height)
    if layout not in ('yuv420p', 'yuvj420p', 'yuv422p'):
        sys.exit(f'no comparison for {layout}')
    bound = float(tolerance[:-2]) if tolerance.endswith('dB') else None
    allowed = None if bound is not None else int(tolerance)
    got = open(got_path, 'rb').read()
    reference = open(reference_path, 'rb').read()
    luma = width * height
    half = (width + 1) // 2
    reference_rows = height if layout == 'yuv422p' else (height + 1) // 2
    got_frame = luma + 2 * half * height
    reference_frame = luma + 2 * half * reference_rows
    if len(got) % got_frame or len(reference) % reference_frame or not got:
        sys.exit(f'{len(got)} bytes streamed, {len(reference)} decoded by ffmpeg: no whole frames')
    frames = len(got) // got_frame
    if frames != len(reference) // reference_frame:
        sys.exit(f'{frames} frames streamed, {len(reference) // reference_frame} in the file')
    worst = 0
    lowest = math.inf
    for frame in range(frames):
        g = got[frame * got_frame:(frame + 1) * got_frame]
        r = reference[frame * reference_frame:(frame + 1) * reference_frame]
        got_chroma = g[luma:]
        # ffmpeg's chroma rows as the 4:2:2 rows the sink lays from them.
        rows = []
        for plane in range(2):
            r_plane = r[luma + plane * half * reference_rows:]
            for row in range(height):
                source = row if layout == 'yuv422p' else row // 2
                rows.append(r_plane[source * half:(source + 1) * half])
        reference_chroma = b''.join(rows)
        if bound is not None:
            luma_psnr = psnr(g[:luma], r[:luma])
            chroma_psnr = psnr(got_chroma, reference_chroma)
            lowest = min(lowest, luma_psnr, chroma_psnr)
            if min(luma_psnr, chroma_psnr) < bound:
                sys.exit(f'frame {frame}: luma {luma_psnr:.1f} dB, chroma {chroma_psnr:.1f} dB '
                         f'from ffmpeg\'s, below {bound:g} dB')
            continue
        difference = max(steps(g[:luma], r[:luma]), steps(got_chroma, reference_chroma))
        worst = max(worst, difference)
        if difference > allowed:
            sys.exit(f'frame {frame}: a byte lies {difference} from ffmpeg\'s, more than {allowed}')
    if bound is not None:
        print(f'{frames} frames, luma and chroma each at least {lowest:.1f} dB from ffmpeg\'s')
    else:
        print(f'{frames} frames, each byte within {worst} of ffmpeg\'s')


main()
