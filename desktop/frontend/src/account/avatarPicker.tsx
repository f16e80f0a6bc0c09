// Choosing a photo: the file chooser, a cropper laid over the window with a square hole, and the
// upload of the cropped square. One unit, so the profile and the agent editor share it with their
// own upload functions.

import { useCallback, useEffect, useRef, useState, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { useLocale } from "../i18n/locale";
import { AVATAR_UPLOAD_TIME_LIMIT_MS, uploadAvatar } from "./assistantProfile";
import { clampImageOffset, coverScale, cropImageToJpeg, loadImage, type CropRequest } from "./imageCrop";
import { useModalLayer } from "../look/modalLayer";
import "./profile.css";

export const AVATAR_ACCEPT = "image/jpeg,image/png,image/webp,image/gif";
export const AVATAR_OUTPUT_SIDE = 512;
export const AVATAR_JPEG_QUALITY = 0.8;
export const ZOOM_STEP = 1.08;
/** Wheel travel, in pixels, that makes one zoom notch; a touchpad sends many small moves. */
export const WHEEL_NOTCH_PX = 40;
/** How long a picture may take to load (the chosen one, the uploaded one) before the picker stops waiting. */
export const PHOTO_LOAD_WAIT_MS = 15_000;
const HOLE_TOP = 12;
// Room under the hole for the control pill: its gap, its height and the window's edge.
const HOLE_BOTTOM = 20 + 50 + 16;

export interface HoleLayout {
  side: number;
  left: number;
  top: number;
}

/** Where the crop square stands in a window of `width` × `height`. */
export function holeLayout(width: number, height: number): HoleLayout {
  const room = Math.max(160, height - HOLE_TOP - HOLE_BOTTOM);
  const side = Math.max(80, Math.min(width - 40, room));
  return { side, left: (width - side) / 2, top: HOLE_TOP + (room - side) / 2 };
}

export function pillWidth(windowWidth: number): number {
  return Math.min(320, Math.max(200, windowWidth - 96));
}

/** One wheel notch: up zooms in by a step, down out by one, never below 1. */
export function zoomAfterWheel(zoom: number, deltaY: number): number {
  if (deltaY === 0) return zoom;
  return Math.max(1, deltaY < 0 ? zoom * ZOOM_STEP : zoom / ZOOM_STEP);
}

const DOM_DELTA_LINE = 1;
const DOM_DELTA_PAGE = 2;

/** A wheel event's vertical travel in pixels, whatever unit the browser reported it in. */
export function wheelPixels(deltaY: number, deltaMode: number, pageHeight: number): number {
  if (deltaMode === DOM_DELTA_LINE) return deltaY * WHEEL_NOTCH_PX;
  if (deltaMode === DOM_DELTA_PAGE) return deltaY * pageHeight;
  return deltaY;
}

/**
 * Adds one wheel event's travel to what is pending and answers the notch it completes (−1 zooms in,
 * +1 out, 0 none) with what is left pending. A mouse notch is one large event and makes one notch;
 * a touchpad's small moves add up until they make one. One event never makes more than one notch.
 */
export function wheelNotch(pending: number, pixels: number): { notch: number; pending: number } {
  const total = pending + pixels;
  if (Math.abs(total) < WHEEL_NOTCH_PX) return { notch: 0, pending: total };
  return { notch: Math.sign(total), pending: 0 };
}

/** `work`, or a rejection once `ms` have passed without an answer. */
function withinTime<T>(work: Promise<T>, ms: number): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const late = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error("timed out")), ms);
  });
  return Promise.race([work, late]).finally(() => clearTimeout(timer));
}

export interface ImageSize {
  width: number;
  height: number;
}

/** What the picker does with pictures; tests give their own. */
export interface PhotoMedia {
  readSize(url: string): Promise<ImageSize>;
  crop(request: CropRequest): Promise<Blob>;
  /** Resolves once the address has loaded or failed to load. */
  waitForLoad(url: string): Promise<void>;
}

export const browserPhotoMedia: PhotoMedia = {
  readSize: async (url) => {
    const img = await loadImage(url);
    return { width: img.naturalWidth, height: img.naturalHeight };
  },
  crop: cropImageToJpeg,
  waitForLoad: (url) =>
    loadImage(url).then(
      () => undefined,
      () => undefined,
    ),
};

export type PhotoUpload = (token: string | null, image: Blob) => Promise<string>;

export interface AvatarPickerOptions {
  accessToken: string | null;
  notify: (text: string, tone?: "success" | "error") => void;
  onUploaded: (url: string) => void;
  onBusy?: (busy: boolean) => void;
  upload?: PhotoUpload;
  media?: PhotoMedia;
}

export interface AvatarPicker {
  uploading: boolean;
  pick: () => void;
  /** The hidden chooser and, while a photo is being framed, the cropper: render it once. */
  cropModal: ReactNode;
}

interface Framing {
  url: string;
  size: ImageSize | null;
}

function useWindowSize(): ImageSize {
  const [size, setSize] = useState<ImageSize>({ width: window.innerWidth, height: window.innerHeight });
  useEffect(() => {
    const onResize = () => setSize({ width: window.innerWidth, height: window.innerHeight });
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, []);
  return size;
}

export function useAvatarPicker({
  accessToken,
  notify,
  onUploaded,
  onBusy,
  upload = uploadAvatar,
  media = browserPhotoMedia,
}: AvatarPickerOptions): AvatarPicker {
  const { locale: t } = useLocale();
  const input = useRef<HTMLInputElement | null>(null);
  const [framing, setFraming] = useState<Framing | null>(null);
  const [uploading, setUploading] = useState(false);
  const uploadingRef = useRef(false);
  const framingRef = useRef<Framing | null>(null);
  framingRef.current = framing;
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      // A running upload releases its picture when it ends.
      if (framingRef.current && !uploadingRef.current) URL.revokeObjectURL(framingRef.current.url);
    };
  }, []);

  const close = useCallback((url: string) => {
    URL.revokeObjectURL(url);
    if (mounted.current) setFraming((f) => (f?.url === url ? null : f));
  }, []);

  const pick = useCallback(() => {
    if (uploadingRef.current || framingRef.current) return;
    input.current?.click();
  }, []);

  const failed = useCallback(() => notify(t.accountToastPhotoFailed, "error"), [notify, t]);

  const chosen = (file: File | undefined) => {
    if (!file || !file.type.startsWith("image/") || uploadingRef.current || framingRef.current) return;
    const url = URL.createObjectURL(file);
    setFraming({ url, size: null });
    // A chosen picture whose size never comes would hold the picker shut: it counts as unreadable.
    withinTime(media.readSize(url), PHOTO_LOAD_WAIT_MS).then(
      (size) => {
        if (mounted.current) setFraming((f) => (f?.url === url ? { url, size } : f));
      },
      () => {
        close(url);
        failed();
      },
    );
  };

  const confirm = async (request: CropRequest) => {
    const url = request.uri;
    if (!accessToken) {
      failed();
      close(url);
      return;
    }
    uploadingRef.current = true;
    setUploading(true);
    onBusy?.(true);
    try {
      const address = await withinTime(
        media.crop(request).then((blob) => upload(accessToken, blob)),
        AVATAR_UPLOAD_TIME_LIMIT_MS,
      );
      // The service already holds the new photo: an address slow to load is taken like one that failed to.
      await withinTime(media.waitForLoad(address), PHOTO_LOAD_WAIT_MS).catch(() => undefined);
      onUploaded(address);
      notify(t.accountToastPhotoUpdated, "success");
    } catch {
      failed();
    } finally {
      uploadingRef.current = false;
      if (mounted.current) setUploading(false);
      onBusy?.(false);
      close(url);
    }
  };

  const cropModal = (
    <>
      <input
        ref={input}
        type="file"
        accept={AVATAR_ACCEPT}
        data-chooser-title={t.accountPhotoChange}
        hidden
        data-testid="avatar-file-input"
        onChange={(e) => {
          const file = e.target.files?.[0];
          // The same file chosen again is a new choice.
          e.target.value = "";
          chosen(file);
        }}
      />
      {framing?.size &&
        createPortal(
          <PhotoCropper
            url={framing.url}
            image={framing.size}
            busy={uploading}
            title={t.accountPhotoChange}
            cancelText={t.accountThemeCropCancel}
            doneText={t.accountThemeCropDone}
            onCancel={() => close(framing.url)}
            onDone={(request) => void confirm(request)}
          />,
          // A fixed overlay inside a transformed ancestor (a modal's animation) would be placed by that ancestor.
          document.body,
        )}
    </>
  );

  return { uploading, pick, cropModal };
}

interface CropperProps {
  url: string;
  image: ImageSize;
  busy: boolean;
  title: string;
  cancelText: string;
  doneText: string;
  onCancel: () => void;
  onDone: (request: CropRequest) => void;
}

function PhotoCropper({ url, image, busy, title, cancelText, doneText, onCancel, onDone }: CropperProps) {
  const win = useWindowSize();
  const hole = holeLayout(win.width, win.height);
  // Zoom and pan change together, from the latest values: several wheel events may come between renders.
  const [view, setView] = useState({ zoom: 1, pan: { x: 0, y: 0 } });
  const { zoom, pan } = view;
  const wheelPending = useRef(0);
  const drag = useRef<{ x: number; y: number; panX: number; panY: number } | null>(null);
  const clamp = useCallback(
    (x: number, y: number, z: number) => clampImageOffset(x, y, z, image.width, image.height, hole.side, hole.side),
    [image.width, image.height, hole.side],
  );
  // A smaller window shrinks the hole: the pan must still keep the hole covered.
  const shown = clamp(pan.x, pan.y, zoom);
  const scale = coverScale(image.width, image.height, hole.side, hole.side) * Math.max(1, zoom);

  // Over the account hub: it takes Escape and the focus before the hub does.
  const box = useRef<HTMLDivElement>(null);
  useModalLayer(true, box, { holdFocus: true, onEscape: () => !busy && onCancel() });

  useEffect(() => {
    const onMove = (e: MouseEvent) => {
      const d = drag.current;
      if (!d) return;
      setView((v) => ({ ...v, pan: clamp(d.panX + e.clientX - d.x, d.panY + e.clientY - d.y, v.zoom) }));
    };
    const onUp = () => {
      drag.current = null;
    };
    window.addEventListener("mousemove", onMove);
    window.addEventListener("mouseup", onUp);
    return () => {
      window.removeEventListener("mousemove", onMove);
      window.removeEventListener("mouseup", onUp);
    };
  }, [clamp]);

  const width = image.width * scale;
  const height = image.height * scale;
  return (
    <div
      ref={box}
      className="photo-cropper"
      role="dialog"
      tabIndex={-1}
      aria-modal="true"
      aria-label={title}
      onWheel={(e) => {
        const { notch, pending } = wheelNotch(wheelPending.current, wheelPixels(e.deltaY, e.deltaMode, win.height));
        wheelPending.current = pending;
        if (notch === 0) return;
        setView((v) => {
          const next = zoomAfterWheel(v.zoom, notch);
          const at = clamp(v.pan.x, v.pan.y, v.zoom);
          return { zoom: next, pan: clamp(at.x, at.y, next) };
        });
      }}
      onMouseDown={(e) => {
        if (busy || e.button !== 0 || (e.target as HTMLElement).closest("button")) return;
        e.preventDefault();
        drag.current = { x: e.clientX, y: e.clientY, panX: shown.x, panY: shown.y };
      }}
    >
      <img
        className="photo-cropper-image"
        src={url}
        alt=""
        draggable={false}
        data-testid="crop-image"
        style={{
          width,
          height,
          left: hole.left + (hole.side - width) / 2 + shown.x,
          top: hole.top + (hole.side - height) / 2 + shown.y,
        }}
      />
      <div className="photo-cropper-hole" data-testid="crop-hole" style={{ left: hole.left, top: hole.top, width: hole.side, height: hole.side }} />
      <div className="photo-cropper-pill" style={{ width: pillWidth(win.width), top: hole.top + hole.side + 20 }}>
        <button type="button" disabled={busy} onClick={onCancel}>
          {cancelText}
        </button>
        <button
          type="button"
          className="photo-cropper-done"
          disabled={busy}
          onClick={() =>
            onDone({
              uri: url,
              imageWidth: image.width,
              imageHeight: image.height,
              frameWidth: hole.side,
              frameHeight: hole.side,
              translateX: shown.x,
              translateY: shown.y,
              userScale: zoom,
              outputWidth: AVATAR_OUTPUT_SIDE,
              outputHeight: AVATAR_OUTPUT_SIDE,
              quality: AVATAR_JPEG_QUALITY,
            })
          }
        >
          {doneText}
        </button>
      </div>
    </div>
  );
}

export interface ProfilePhotoControlProps extends AvatarPickerOptions {
  photoURL: string | null;
  initials: string;
}

/** The profile's 80 px photo button: a click chooses, frames and uploads a new photo. */
export function ProfilePhotoControl({ photoURL, initials, ...picker }: ProfilePhotoControlProps) {
  const { locale: t } = useLocale();
  const { uploading, pick, cropModal } = useAvatarPicker(picker);
  return (
    <div className="profile-photo">
      <button type="button" className="profile-photo-button" aria-label={t.accountPhotoChange} aria-busy={uploading} onClick={pick}>
        {photoURL ? <img src={photoURL} alt="" className="profile-photo-image" /> : <span className="profile-photo-initials">{initials}</span>}
      </button>
      <div className="profile-photo-texts">
        <span className="profile-photo-change">{t.accountPhotoChange}</span>
        <span className="profile-photo-hint">{t.accountPhotoHint}</span>
      </div>
      {cropModal}
    </div>
  );
}
