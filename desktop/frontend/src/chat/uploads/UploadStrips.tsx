// The composer's rows of uploads (videos, audio files) with their state texts, and the dictation's
// level meter.
import { Mic, Square, Video, X } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import type { LocaleStrings } from "../../i18n/types";
import { transcriptionStateText, type TranscriptionUpload } from "../../conversation/uploads/transcriptionUpload";
import { videoStateText, type VideoUpload } from "../../conversation/uploads/videoUpload";
import "./uploads.css";

export function VideoStrip({ videos, locale, onRemove }: { videos: readonly VideoUpload[]; locale: LocaleStrings; onRemove(localId: string): void }) {
  if (videos.length === 0) return null;
  return (
    <ul className="upload-strip" data-testid="video-strip">
      {videos.map((v) => {
        const state = videoStateText(locale, v);
        return (
          <li key={v.localId} className="upload-entry" data-status={v.status} title={`${v.name} — ${state}`}>
            <Video size={14} aria-hidden="true" />
            <span className="upload-name">{v.name}</span>
            <span className={`upload-state${v.status === "failed" ? " upload-state--failed" : ""}`}>{state}</span>
            <button type="button" className="upload-remove" aria-label={locale.removeFileAria(v.name)} onClick={() => onRemove(v.localId)}>
              <X size={12} aria-hidden="true" />
            </button>
          </li>
        );
      })}
    </ul>
  );
}

export function TranscriptionStrip({
  items,
  locale,
  onRemove,
}: {
  items: readonly TranscriptionUpload[];
  locale: LocaleStrings;
  onRemove(localId: string): void;
}) {
  if (items.length === 0) return null;
  return (
    <ul className="upload-strip" data-testid="transcription-strip">
      {items.map((x) => (
        <li key={x.localId} className="upload-entry" data-status={x.status}>
          <span className="upload-name">{x.name}</span>
          <span className={`upload-state${x.status === "failed" ? " upload-state--failed" : ""}`}>{transcriptionStateText(locale, x)}</span>
          <button type="button" className="upload-remove" aria-label={locale.removeFileAria(x.name)} onClick={() => onRemove(x.localId)}>
            ×
          </button>
        </li>
      ))}
    </ul>
  );
}

const BAR = 3;
const GAP = 2;
const MIN_BARS = 16;
const BARS_BEFORE_WIDTH = 24;
const PHASE_STEP = 0.45;
const PHASE_MS = 50;

/** How many bars fit in `width` pixels. */
export function meterBars(width: number | null): number {
  if (width === null) return BARS_BEFORE_WIDTH;
  return Math.max(MIN_BARS, Math.floor((width + GAP) / (BAR + GAP)));
}

export function meterBarHeight(i: number, level: number, phase: number): number {
  return Math.max(3, (0.08 + level) * (0.65 + 0.35 * Math.sin(0.55 * i + phase)) * 28);
}

export function RecordingMeter({ level, label, stopLabel, onStop }: { level: number; label: string; stopLabel?: string; onStop?(): void }) {
  const box = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState<number | null>(null);
  const [phase, setPhase] = useState(0);
  const lastStep = useRef(0);
  useEffect(() => {
    const el = box.current;
    if (!el) return;
    const measure = () => setWidth(el.clientWidth || null);
    measure();
    const observer = typeof ResizeObserver !== "undefined" ? new ResizeObserver(measure) : null;
    observer?.observe(el);
    return () => observer?.disconnect();
  }, []);
  // The bars move with the level; the phase steps at most every 50 ms.
  useEffect(() => {
    const now = performance.now();
    if (now - lastStep.current >= PHASE_MS) {
      lastStep.current = now;
      setPhase((p) => p + PHASE_STEP);
    }
  }, [level]);
  const bars = meterBars(width);
  return (
    <div className="recording-meter" data-testid="recording-meter">
      <Mic size={14} aria-hidden="true" className="recording-meter-mic" />
      <div ref={box} className="recording-meter-bars" aria-hidden="true">
        {Array.from({ length: bars }, (_, i) => (
          <span key={i} style={{ height: `${meterBarHeight(i, level, phase)}px` }} />
        ))}
      </div>
      {onStop && stopLabel ? (
        <button type="button" className="glass-btn recording-meter-stop" onClick={onStop}>
          <Square size={12} aria-hidden="true" /> {stopLabel}
        </button>
      ) : (
        <span className="recording-meter-label">{label}</span>
      )}
    </div>
  );
}
