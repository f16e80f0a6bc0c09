// The projects mode's introduction: the open project in brief, or what a project is, how to open
// one, and the recent ones.
import { FolderOpen } from "lucide-react";
import { CONVERSATION_TEXTS } from "../../i18n/areas/conversations";
import type { LocaleStrings } from "../../i18n/types";

export interface ProjectRef {
  name: string;
  root: string;
}

export interface ProjectsIntroProps {
  locale: LocaleStrings;
  current: ProjectRef | null;
  recent: readonly ProjectRef[];
  onOpenProject(): void;
  onOpenRecent(root: string): void;
}

const MAX_RECENT = 5;

export function ProjectsIntro({ locale, current, recent, onOpenProject, onOpenRecent }: ProjectsIntroProps) {
  const texts = CONVERSATION_TEXTS[locale.code].projects;
  if (current) {
    return (
      <section className="projects-intro projects-intro--compact" data-testid="projects-intro">
        <span className="projects-intro-eyebrow">{texts.projectEyebrow}</span>
        <strong className="projects-intro-name" title={current.root}>
          {current.name}
        </strong>
        <p className="projects-intro-hint">{texts.projectHint}</p>
        <button type="button" className="glass-btn" onClick={onOpenProject}>
          {texts.openAnother}
        </button>
      </section>
    );
  }
  return (
    <section className="projects-intro" data-testid="projects-intro">
      <span className="projects-intro-eyebrow">{texts.projectsEyebrow}</span>
      <h2 className="projects-intro-title">{texts.introTitle}</h2>
      <p className="projects-intro-lead">{texts.introLead}</p>
      <button type="button" className="glass-btn projects-intro-open" onClick={onOpenProject}>
        <FolderOpen size={14} aria-hidden="true" /> {texts.openProject}
      </button>
      <ol className="projects-intro-points">
        {locale.projectsIntroPoints.map((p) => (
          <li key={p.title}>
            <strong>{p.title}</strong>
            <span>{p.body}</span>
          </li>
        ))}
      </ol>
      {recent.length > 0 && (
        <div className="projects-intro-recent">
          <span className="projects-intro-eyebrow">{texts.recent}</span>
          <ul>
            {recent.slice(0, MAX_RECENT).map((r) => (
              <li key={r.root}>
                <button type="button" className="sidebar-row-main" title={r.root} onClick={() => onOpenRecent(r.root)}>
                  {r.name}
                </button>
              </li>
            ))}
          </ul>
        </div>
      )}
    </section>
  );
}
