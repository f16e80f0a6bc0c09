// The social panel's head and the sections around the draft: its platforms, the connected accounts, the
// saved drafts and the picture overlay.
import type { MapsSocialTexts } from "../../i18n/areas/mapsAndSocial";
import type { LocaleStrings } from "../../i18n/types";
import { isPictureAddress } from "../../service/pictureAddress";
import { serviceBaseUrl } from "../../service/serviceUrl";
import type { DraftListItem, SocialAccount, SocialServiceCapabilities } from "./socialClient";
import { platformName, type SocialDraft, type SocialDraftPanel } from "./socialDrafts";

const SOON = ["instagram", "threads", "tiktok", "youtube"];

interface Texts {
  t: LocaleStrings;
  x: MapsSocialTexts;
}

export function SocialHead({ draft, social, onClose, t, x }: Texts & { draft: SocialDraft | null; social: SocialDraftPanel; onClose(): void }) {
  return (
    <header className="social-head">
      <span className="social-eyebrow">{x.socialEyebrow}</span>
      <input
        className="social-title"
        aria-label={x.socialDraft}
        value={draft?.title ?? ""}
        onChange={(e) => social.setTitle(e.target.value)}
        disabled={!draft}
      />
      <button type="button" onClick={() => social.openFreshComposerDraft(x.socialDraft)}>
        {t.socialPanelNewDraft}
      </button>
      <button type="button" onClick={onClose}>
        {t.socialPanelClose}
      </button>
    </header>
  );
}

/** The draft's state at the top of the body: its error, the drafting note, or the platform chips. */
export function DraftPlatforms({ draft, social, t, x }: Texts & { draft: SocialDraft | null; social: SocialDraftPanel }) {
  const allEmpty = draft !== null && !draft.streaming && !draft.error && draft.platforms.every((p) => p.text.trim() === "");
  if (draft?.error) {
    return (
      <p className="social-error" style={{ color: "#F5A623" }} role="alert">
        {draft.error}
      </p>
    );
  }
  if (draft?.streaming && draft.platforms.length === 0) return <p className="social-drafting">{x.socialDrafting}</p>;
  if (!draft) return <p className="social-hint">{t.socialPanelEmpty}</p>;
  return (
    <>
      <div className="social-chips" role="group">
        {draft.platforms.map((p) => (
          <span key={p.id} className="social-chip" data-active={p.id === social.activePlatformId || undefined} style={{ opacity: p.enabled ? 1 : 0.45 }}>
            <button type="button" aria-pressed={p.id === social.activePlatformId} onClick={() => social.setActivePlatformId(p.id)}>
              {p.display_name}
            </button>
            <input
              type="checkbox"
              aria-label={`${x.socialTogglePlatform} · ${p.display_name}`}
              checked={p.enabled}
              onChange={() => social.togglePlatform(p.id)}
            />
          </span>
        ))}
      </div>
      {allEmpty ? <p className="social-hint">{x.socialEmptyHint}</p> : null}
    </>
  );
}

export function AccountsSection(
  p: Texts & {
    accounts: SocialAccount[];
    caps: SocialServiceCapabilities;
    connecting: Record<string, boolean>;
    accessToken: string | null;
    onConnect(platform: string): void;
    onDisconnect(platform: string): void;
  },
) {
  const { t, x } = p;
  const linkedin = p.accounts.find((a) => a.platform === "linkedin" && a.connected);
  return (
    <section className="social-section" aria-label={t.socialPanelAccountsLabel}>
      <h3>{t.socialPanelAccountsLabel}</h3>
      <div className="social-account">
        <span>LinkedIn</span>
        {linkedin ? (
          <>
            <span>{linkedin.account_handle ? `@${linkedin.account_handle}` : x.socialHandleConnected}</span>
            <button type="button" onClick={() => p.onDisconnect("linkedin")}>
              {t.socialPanelDisconnect}
            </button>
          </>
        ) : p.caps.oauth_linkedin_configured ? (
          <button type="button" disabled={!p.accessToken || p.connecting.linkedin === true} onClick={() => p.onConnect("linkedin")}>
            {p.connecting.linkedin ? t.socialPanelConnecting : t.socialPanelConnect("LinkedIn")}
          </button>
        ) : (
          <span>{t.socialPanelNotConfigured}</span>
        )}
      </div>
      {SOON.map((s) => (
        <div key={s} className="social-account">
          <span>{platformName(s)}</span>
          <span>{t.socialComingSoon}</span>
        </div>
      ))}
      {!p.accessToken ? <p className="social-hint">{t.socialPanelNoAccountConnectedHint}</p> : null}
    </section>
  );
}

export function SavedDraftsSection(
  p: Texts & {
    list: DraftListItem[];
    listLoading: boolean;
    ttlDays: number;
    onView(url: string): void;
    onEdit(id: string): void;
    onDelete(id: string): void;
  },
) {
  const { t, x } = p;
  return (
    <section className="social-section" aria-label={x.socialYourDrafts}>
      <h3>{x.socialYourDrafts}</h3>
      <p className="social-hint">{x.socialDraftsEditHint}</p>
      <p className="social-hint">{t.socialPanelDraftsTtlHint(p.ttlDays)}</p>
      {p.listLoading ? (
        <p className="social-hint">{t.socialPanelDraftsLoading}</p>
      ) : p.list.length === 0 ? (
        <p className="social-hint">{x.socialNoDrafts}</p>
      ) : (
        <ul className="social-drafts" data-testid="social-drafts">
          {p.list.map((d) => (
            <li key={d.draft_id}>
              {isPictureAddress(d.media_thumb_url, serviceBaseUrl()) ? (
                <button type="button" className="social-thumb" aria-label={t.socialPanelDraftsViewImage} onClick={() => p.onView(d.media_thumb_url!)}>
                  <img src={d.media_thumb_url} alt="" />
                </button>
              ) : (
                <span className="social-thumb">—</span>
              )}
              <span className="social-draft-title">{d.title || d.draft_id}</span>
              <span className="social-draft-preview">{d.preview_text ?? ""}</span>
              <button type="button" onClick={() => p.onEdit(d.draft_id)}>
                {x.socialEdit}
              </button>
              <button type="button" onClick={() => p.onDelete(d.draft_id)}>
                {t.socialPanelDraftsDelete}
              </button>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

export function MediaOverlay({ url, onClose, t }: { url: string; onClose(): void; t: LocaleStrings }) {
  return (
    <div className="social-overlay" role="dialog" aria-label={t.socialPanelDraftsViewImage} onClick={(e) => e.target === e.currentTarget && onClose()}>
      <img src={url} alt="" />
      <button type="button" onClick={onClose}>
        {t.socialPanelClose}
      </button>
    </div>
  );
}
