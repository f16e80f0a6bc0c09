import { createContext } from "react";

// Card payment behind an adapter of our own: the card vendor's script is remote code, so it never runs
// in the page's frame (which can call the program's commands). It runs in a frame of the vendor's
// origin, which holds the card form; the page speaks to that frame by messages only and sees no card
// number, only the temporary card's id. Tests give the panel a fake adapter.

export interface CardFormStyles {
  input: Record<string, string>;
  label: Record<string, string>;
}

export interface MountedCardForm {
  isValid(): boolean;
  /** A card for temporary use made from what the user typed in the frame. */
  createTemporaryCard(): Promise<{ id: string }>;
  unmount(): void;
}

export interface ThreeDSecureRequest {
  clientKey: string;
  cardId: string;
  resourceId: string;
  services: { id: string; quantity: number }[];
  customerPresent: true;
}

export interface CardPaymentAdapter {
  mount(host: HTMLElement, options: { clientKey: string; styles: CardFormStyles; onValidity(valid: boolean): void }): MountedCardForm;
  createThreeDSecureSession(request: ThreeDSecureRequest): Promise<{ id: string; status: string }>;
}

/** The card form's looks for the light or dark theme. */
export function cardFormStyles(dark: boolean): CardFormStyles {
  return {
    input: {
      border: "none",
      "border-radius": "12px",
      padding: "10px 12px",
      "font-size": "14px",
      background: dark ? "rgba(255,255,255,0.06)" : "rgba(0,0,0,0.04)",
      color: dark ? "#ffffff" : "#1d1d1f",
    },
    label: { "font-size": "12px" },
  };
}

export class CardUnavailableError extends Error {
  constructor() {
    super("Card payment is not available in this build");
    this.name = "CardUnavailableError";
  }
}

interface FrameReply {
  corvantisCard: true;
  id: number;
  ok: boolean;
  result?: unknown;
  error?: string;
}

/**
 * The adapter over the vendor's frame: the frame's address is a build setting; its origin is the only
 * one whose messages are read, and messages go to that origin only.
 */
export function framedCardAdapter(frameUrl: string): CardPaymentAdapter {
  let frameOrigin = "";
  try {
    frameOrigin = new URL(frameUrl).origin;
  } catch {
    frameOrigin = "";
  }
  let frame: HTMLIFrameElement | null = null;
  let ready: Promise<void> = Promise.reject(new CardUnavailableError());
  ready.catch(() => undefined);
  let nextId = 1;
  const pending = new Map<number, { resolve(v: unknown): void; reject(e: Error): void }>();
  let onValidity: ((valid: boolean) => void) | null = null;
  let valid = false;

  const onMessage = (e: MessageEvent) => {
    if (e.origin !== frameOrigin || !frame || e.source !== frame.contentWindow) return;
    const data = e.data as Partial<FrameReply> & { validity?: boolean };
    if (!data || data.corvantisCard !== true) return;
    if (typeof data.validity === "boolean") {
      valid = data.validity;
      onValidity?.(valid);
      return;
    }
    const waiter = typeof data.id === "number" ? pending.get(data.id) : undefined;
    if (!waiter) return;
    pending.delete(data.id!);
    if (data.ok) waiter.resolve(data.result);
    else waiter.reject(new Error(typeof data.error === "string" && data.error ? data.error : "card_failed"));
  };

  const call = async <T>(method: string, params: unknown): Promise<T> => {
    await ready;
    const id = nextId++;
    return new Promise<T>((resolve, reject) => {
      pending.set(id, { resolve: resolve as (v: unknown) => void, reject });
      frame?.contentWindow?.postMessage({ corvantisCard: true, id, method, params }, frameOrigin);
    });
  };

  return {
    mount(host, options) {
      if (!frameOrigin) throw new CardUnavailableError();
      onValidity = options.onValidity;
      frame = document.createElement("iframe");
      frame.className = "travel-card-frame";
      frame.title = "card";
      // The frame keeps its own (the vendor's) origin for its script's storage; it may not navigate the page.
      frame.setAttribute("sandbox", "allow-scripts allow-forms allow-same-origin allow-popups");
      frame.src = frameUrl;
      window.addEventListener("message", onMessage);
      ready = new Promise<void>((resolve) => frame!.addEventListener("load", () => resolve(), { once: true }));
      host.appendChild(frame);
      void call("mount", { clientKey: options.clientKey, intent: "to-create-card-for-temporary-use", styles: options.styles }).catch(() => undefined);
      return {
        isValid: () => valid,
        createTemporaryCard: () => call<{ id: string }>("createCardForTemporaryUse", {}),
        unmount: () => {
          window.removeEventListener("message", onMessage);
          for (const w of pending.values()) w.reject(new Error("card_form_closed"));
          pending.clear();
          frame?.remove();
          frame = null;
          onValidity = null;
        },
      };
    },
    createThreeDSecureSession: (request) => call<{ id: string; status: string }>("createThreeDSecureSession", request),
  };
}

export const CardAdapterContext = createContext<CardPaymentAdapter | null>(null);

/** The card vendor's frame named by the build (https, or a loopback test server), or null: no card payment. */
export function cardFrameUrl(): string | null {
  const url = (import.meta.env.VITE_CORVANTIS_CARD_FRAME_URL ?? "").trim();
  return /^https:\/\/|^http:\/\/127\.0\.0\.1:\d+\//.test(url) ? url : null;
}

/** The page's adapter: the vendor frame named by the build, or none (card payment then says it is not available). */
export function defaultCardAdapter(): CardPaymentAdapter | null {
  const url = cardFrameUrl();
  return url ? framedCardAdapter(url) : null;
}
