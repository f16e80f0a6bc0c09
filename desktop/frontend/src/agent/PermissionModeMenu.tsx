// The permission-mode picker beside the composer, and the confirmation that full access needs.
import { Hand, ShieldAlert, Sparkles, type LucideIcon } from "lucide-react";
import { useEffect, useLayoutEffect, useRef, useState, useSyncExternalStore } from "react";
import type { LocaleStrings } from "../i18n/types";
import { useModalLayer } from "../look/modalLayer";
import { agentSession } from "./agentSession";
import { PERMISSION_MODES, type PermissionMode } from "./permissions";

const MENU_WIDTH = 248;
const WINDOW_MARGIN = 12;
const GAP_ABOVE_BUTTON = 8;

const ICONS: Record<PermissionMode, LucideIcon> = { auto: Sparkles, manual: Hand, always: ShieldAlert };

function modeTexts(t: LocaleStrings, mode: PermissionMode): { label: string; hint: string } {
  switch (mode) {
    case "auto":
      return { label: t.agentPermissionsAuto, hint: t.agentPermissionsAutoHint };
    case "always":
      return { label: t.agentPermissionsAlways, hint: t.agentPermissionsAlwaysHint };
    default:
      return { label: t.agentPermissionsManual, hint: t.agentPermissionsManualHint };
  }
}

/** Where the menu opens: above the button, its right edge at the button's, never off the window. */
export function menuPlacement(button: { right: number; top: number }, view: { width: number; height: number }): { left: number; bottom: number } {
  const left = Math.max(WINDOW_MARGIN, Math.min(button.right - MENU_WIDTH, view.width - MENU_WIDTH - WINDOW_MARGIN));
  const bottom = Math.max(WINDOW_MARGIN, view.height - button.top + GAP_ABOVE_BUTTON);
  return { left, bottom };
}

export function PermissionModeMenu({
  t,
  mode,
  onMode,
  disabled = false,
}: {
  t: LocaleStrings;
  mode: PermissionMode;
  onMode: (mode: PermissionMode) => void;
  disabled?: boolean;
}) {
  const [open, setOpen] = useState(false);
  const [confirming, setConfirming] = useState(false);
  const [place, setPlace] = useState<{ left: number; bottom: number } | null>(null);
  const button = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  const Icon = ICONS[mode];
  const current = modeTexts(t, mode);

  useLayoutEffect(() => {
    if (!open || !button.current) return;
    const r = button.current.getBoundingClientRect();
    setPlace(menuPlacement(r, { width: window.innerWidth, height: window.innerHeight }));
  }, [open]);

  // The open menu, and then its confirmation over it, take Escape: it must not also stop the running turn.
  useModalLayer(open && !confirming, menu, { onEscape: () => setOpen(false) });

  useEffect(() => {
    if (!open || confirming) return;
    const onDown = (e: PointerEvent) => {
      const target = e.target as Node;
      if (menu.current?.contains(target) || button.current?.contains(target)) return;
      setOpen(false);
    };
    document.addEventListener("pointerdown", onDown, true);
    return () => document.removeEventListener("pointerdown", onDown, true);
  }, [open, confirming]);

  const pick = (next: PermissionMode) => {
    if (next === "always" && mode !== "always") {
      setConfirming(true);
      return;
    }
    setOpen(false);
    if (next !== mode) onMode(next);
  };

  return (
    <>
      <button
        ref={button}
        type="button"
        className="title-bar-button permission-mode-button"
        aria-label={`${t.agentPermissions}: ${current.label}`}
        title={`${t.agentPermissions}: ${current.label}`}
        aria-haspopup="menu"
        aria-expanded={open}
        disabled={disabled}
        onClick={() => setOpen((o) => !o)}
      >
        <Icon size={16} aria-hidden="true" />
        <span className="permission-mode-label">{current.label}</span>
      </button>
      {open && (
        <div
          ref={menu}
          className="permission-mode-menu"
          role="menu"
          aria-label={t.agentPermissions}
          style={{ position: "fixed", width: MENU_WIDTH, left: place?.left ?? WINDOW_MARGIN, bottom: place?.bottom ?? WINDOW_MARGIN }}
        >
          {PERMISSION_MODES.map((m) => {
            const ItemIcon = ICONS[m];
            const texts = modeTexts(t, m);
            return (
              <button key={m} type="button" role="menuitemradio" aria-checked={m === mode} className="permission-mode-item" onClick={() => pick(m)}>
                <ItemIcon size={16} aria-hidden="true" />
                <span className="permission-mode-item-text">
                  <span className="permission-mode-item-label">{texts.label}</span>
                  <span className="permission-mode-item-hint">{texts.hint}</span>
                </span>
              </button>
            );
          })}
        </div>
      )}
      {confirming && (
        <FullAccessDialog
          t={t}
          onConfirm={() => {
            setConfirming(false);
            setOpen(false);
            onMode("always");
          }}
          onCancel={() => setConfirming(false)}
        />
      )}
    </>
  );
}

export function FullAccessDialog({ t, onConfirm, onCancel }: { t: LocaleStrings; onConfirm: () => void; onCancel: () => void }) {
  const cancel = useRef<HTMLButtonElement>(null);
  const dialog = useRef<HTMLDivElement>(null);
  useEffect(() => cancel.current?.focus(), []);
  useModalLayer(true, dialog, { onEscape: onCancel });
  return (
    <div
      className="full-access-backdrop"
      onPointerDown={(e) => {
        if (e.target === e.currentTarget) onCancel();
      }}
    >
      <div
        ref={dialog}
        className="full-access-dialog"
        role="alertdialog"
        aria-modal="true"
        aria-labelledby="full-access-title"
        aria-describedby="full-access-body"
      >
        <h2 id="full-access-title">{t.fullAccessTitle}</h2>
        <p id="full-access-body">{t.fullAccessBody}</p>
        <div className="full-access-buttons">
          <button ref={cancel} type="button" className="glass-btn" onClick={onCancel}>
            {t.fullAccessCancel}
          </button>
          <button type="button" className="glass-btn full-access-enable" onClick={onConfirm}>
            {t.fullAccessEnable}
          </button>
        </div>
      </div>
    </div>
  );
}

/** The picker bound to the page's agent session: the mode every decision reads. */
export function AgentPermissionMode({ t, disabled }: { t: LocaleStrings; disabled?: boolean }) {
  const mode = useSyncExternalStore(agentSession.subscribe, () => agentSession.getState().mode);
  return <PermissionModeMenu t={t} mode={mode} onMode={(m) => agentSession.setMode(m)} disabled={disabled} />;
}
