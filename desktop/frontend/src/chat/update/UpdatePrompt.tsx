// The modal offer of a new version. It stays until Install or Later: no click outside closes it. As a
// dialog it holds the focus; no key closes it, and Escape is taken and does nothing (it must not reach
// the screen behind, where it would stop a running answer).
import { useId, useRef } from "react";
import { useLocale } from "../../i18n/locale";
import type { LocaleStrings } from "../../i18n/types";
import type { UpdateNote, UpdateOffer, UpdatePhase } from "../../shell/update/appUpdate";
import { splitReleaseNotes } from "../../shell/update/appUpdate";
import { noteIconAt } from "../../update/releaseNoteIcons";
import { useModalLayer } from "../../look/modalLayer";
import "./updatePrompt.css";

export interface UpdatePromptProps {
  offer: UpdateOffer;
  phase: UpdatePhase;
  busy: boolean;
  /** The line under the lead: shown while installing (the password request) or after a failure (its cause). */
  note?: UpdateNote | null;
  onInstall: () => void;
  onLater: () => void;
}

function noteText(t: LocaleStrings, note: UpdateNote): string {
  switch (note.kind) {
    case "password":
      return t.updatePromptAdminPassword;
    case "authorisation":
      return t.updateFailAuthorisation;
    case "signature":
      return t.updateFailSignature;
    case "package-manager":
      return t.updateFailPackageManager(note.status);
    case "download":
      return t.updateFailDownload;
  }
}

export function UpdatePrompt({ offer, phase, busy, note = null, onInstall, onLater }: UpdatePromptProps) {
  const { locale: t } = useLocale();
  const titleId = useId();
  const working = phase === "downloading" || phase === "installing";
  const dialog = useRef<HTMLDivElement>(null);
  useModalLayer(true, dialog, { holdFocus: true });
  const own = splitReleaseNotes(offer.notes ?? "");
  const lines = own.length > 0 ? own : t.updateReleaseNotes;
  const lead =
    phase === "downloading"
      ? t.updatePromptDownloading
      : phase === "installing"
        ? t.updatePromptInstalling
        : phase === "error"
          ? t.updatePromptInstallError
          : t.updatePromptAvailable;
  // A note belongs to the phase it was given in: the password request to "installing", a cause to "error".
  const shownNote = note && (phase === "error" ? note.kind !== "password" : phase === "installing" && note.kind === "password") ? noteText(t, note) : "";
  return (
    <div className="update-overlay" data-testid="update-overlay">
      <div ref={dialog} className="update-dialog" role="dialog" aria-modal="true" aria-labelledby={titleId} tabIndex={-1}>
        <p className="update-eyebrow">{t.updatePromptEyebrow}</p>
        <h2 className="update-title" id={titleId}>
          {t.updatePromptTitle}
        </h2>
        <p className="update-lead" role="status">
          {lead}
        </p>
        {shownNote && (
          <p className="update-note-line" data-testid="update-note-line">
            {shownNote}
          </p>
        )}
        <div className="update-versions">
          <div className="update-version">
            <span className="update-version-label">{t.updateVersionCurrent}</span>
            <span className="update-version-value">{offer.currentVersion}</span>
          </div>
          <span className="update-arrow" aria-hidden="true">
            →
          </span>
          <div className="update-version update-version-new">
            <span className="update-version-label">{t.updateVersionNew}</span>
            <span className="update-version-value update-accent" data-testid="update-new-version">
              {offer.version}
            </span>
          </div>
        </div>
        {lines.length > 0 && !working && (
          <section className="update-notes" aria-label={t.updateWhatsNew}>
            <header className="update-notes-head">
              <span>{t.updateWhatsNew}</span>
              <span className="update-notes-version">{offer.version}</span>
            </header>
            <ul className="update-notes-list">
              {lines.map((line, i) => {
                const icon = noteIconAt(i);
                return (
                  <li key={i} className="update-note">
                    <svg className="update-note-icon update-accent" viewBox="0 0 24 24" width="16" height="16" aria-hidden="true" data-icon={icon.name}>
                      <path
                        d={icon.d}
                        fill={icon.paint === "fill" ? "currentColor" : "none"}
                        stroke={icon.paint === "stroke" ? "currentColor" : "none"}
                        strokeWidth={1.5}
                        strokeLinecap="round"
                        strokeLinejoin="round"
                      />
                    </svg>
                    <span>{line}</span>
                  </li>
                );
              })}
            </ul>
          </section>
        )}
        <div className="update-buttons">
          <button type="button" className="glass-btn" disabled={busy || working} onClick={onLater}>
            {t.updateLater}
          </button>
          <button type="button" className="glass-btn glass-btn-primary" disabled={busy || working} onClick={onInstall}>
            {working ? t.updateInstalling : t.updateInstall}
          </button>
        </div>
      </div>
    </div>
  );
}

export default UpdatePrompt;
